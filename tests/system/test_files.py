"""File names and file failures: the printed full path, missing files,
unusable output names, the input named again as the output, and on Windows
(under Wine) a dump of 4 GiB or more and the room for an output in
clusters."""

import errno
import os
import re
import shutil
import stat
import subprocess
import unittest

from quorvex_e2e import (
    BMP_SIZE,
    COLOUR_FAIL,
    CREATING,
    IS_WINDOWS,
    ON_NODE,
    SUCCESS,
    DumpTestCase,
    QuorvexTestCase,
    Result,
    emulator_prefix,
    exe_path,
    mapping_line,
    mount_small_tmpfs,
    opened_lines,
    posix_only,
    scene_dump,
)

def folder_of(full):
    """The folder part of a full path, as the hints print it."""
    return full[:max(full.rfind("/"), full.rfind("\\"))]


class InputPathTextTest(QuorvexTestCase):
    """The open line names the input by its absolute path: the name made
    absolute and read by its text, its links as given; only where a ".."
    steps back over a link, the folder as the system resolves it. A 10-byte input stops the run at the first block check."""

    def prepare(self):
        ws = self.workspace()
        ws.write("in.bin", bytes(10))
        ws.write("sub/deep.bin", bytes(10))
        ws.write("my dump.bin", bytes(10))
        return ws

    def check_case(self, ws, name, cwd, expected_path):
        res = ws.run(name, "out.bmp", cwd=cwd)
        expected = opened_lines(expected_path, 10) + mapping_line(0, 10) + COLOUR_FAIL
        self.assertRun(res, expected, 1)

    def test_relative_names(self):
        # (name as given, working directory under the workspace, file meant)
        cases = [
            ("in.bin", None, "in.bin"),
            ("./in.bin", None, "in.bin"),
            ("sub/../in.bin", None, "in.bin"),
            ("sub//deep.bin", None, "sub/deep.bin"),
            ("sub/./deep.bin", None, "sub/deep.bin"),
            ("./sub/../sub/deep.bin", None, "sub/deep.bin"),
            ("../in.bin", "sub", "in.bin"),
            ("deep.bin", "sub", "sub/deep.bin"),
            ("my dump.bin", None, "my dump.bin"),
        ]
        for name, cwd, meant in cases:
            with self.subTest(name=name, cwd=cwd):
                ws = self.prepare()
                self.check_case(ws, name, cwd, ws.full_path(meant))

    @posix_only
    def test_absolute_names_and_links(self):
        ws = self.prepare()
        os.symlink("in.bin", ws.path("link.bin"))
        os.symlink("sub", ws.path("ldir"))
        d = ws.dir
        cases = [
            (d + "/in.bin", None, d + "/in.bin"),
            (d + "/sub/.//../in.bin", None, d + "/in.bin"),
            (d + "/sub/deep.bin", "sub", d + "/sub/deep.bin"),
            # a linked file and a linked folder are named as given, made
            # absolute; so is a ".." after a link that leads where its text
            # says
            ("link.bin", None, d + "/link.bin"),
            ("ldir/deep.bin", None, d + "/ldir/deep.bin"),
            (d + "/ldir/./deep.bin", None, d + "/ldir/deep.bin"),
            ("../ldir/deep.bin", "sub", d + "/ldir/deep.bin"),
            ("ldir/../ldir/deep.bin", None, d + "/ldir/deep.bin"),
        ]
        for name, cwd, expected_path in cases:
            with self.subTest(name=name, cwd=cwd):
                self.check_case(ws, name, cwd, expected_path)


    @posix_only
    def test_dot_dot_after_a_linked_folder_is_what_the_system_resolves(self):
        # "real/lnk/.." is where "real/lnk" leads, then up, as cat and every
        # other program read it: with "real/lnk" a link to "elsewhere/sub",
        # "real/lnk/../d.bin" is elsewhere/d.bin, printed and measured as
        # such, not real/d.bin (20 bytes), a lexical reading's file.
        ws = self.workspace()
        ws.write("real/d.bin", bytes(20))
        ws.write("elsewhere/sub/placeholder", b"")
        ws.write("elsewhere/d.bin", bytes(10))
        os.symlink(ws.path("elsewhere/sub"), ws.path("real/lnk"))
        # The same below a folder deeper than one system call takes.
        parts = ["deep"] + ["f" * 200] * 25
        long_dir = "/".join(parts)
        fd = os.open(ws.dir, os.O_RDONLY)
        for part in parts:
            os.mkdir(part, dir_fd=fd)
            next_fd = os.open(part, os.O_RDONLY, dir_fd=fd)
            os.close(fd)
            fd = next_fd
        with open(os.open("d.bin", os.O_WRONLY | os.O_CREAT, 0o644, dir_fd=fd), "wb") as f:
            f.write(bytes(20))
        os.symlink(ws.path("elsewhere/sub"), "lnk", dir_fd=fd)
        os.close(fd)
        meant = ws.full_path("elsewhere/d.bin")
        cases = [
            "real/lnk/../d.bin",
            ws.path("real/lnk/../d.bin"),
            # QEMU's user-mode emulator (a cross build's) reads "/" as its
            # system root (-L), which the step-by-step walk starts from.
            None if emulator_prefix() else long_dir + "/lnk/../d.bin",
        ]
        for name in filter(None, cases):
            with self.subTest(name=name[:60]):
                self.check_case(ws, name, None, meant)

    @posix_only
    def test_name_bytes_are_printed_unchanged(self):
        ws = self.workspace()
        name = "d\u00fcmp \u00e9.bin"
        ws.write(name, bytes(10))
        res = ws.run(name, "out.bmp")
        expected = opened_lines(ws.dir + "/" + name, 10) + mapping_line(0, 10) + COLOUR_FAIL
        self.assertEqual(res.raw, os.fsencode(expected))
        self.assertEqual(res.stderr, b"")
        self.assertEqual(res.status, 1)


    @posix_only
    def test_device_of_length_zero(self):
        ws = self.workspace()
        res = ws.run("/dev/null", "out.bmp")
        self.assertRun(res, opened_lines("/dev/null", 0) + "!Input file is empty!\n", 1)
        self.assertEqual(ws.listing(), [])


class MissingInputTest(QuorvexTestCase):
    def test_missing_input(self):
        # The design's lines, then the hint that says which file, and which
        # part of its path, is at fault.
        cases = [
            ([], "missing.bin", "", "the dump does not exist: {full}"),
            ([], "./missing.bin", "", "the dump does not exist: {full}"),
            ([], "nodir/missing.bin", "", "the dump's folder does not exist: {folder}"),
            (["/b:801"], "missing.bin", "Parsed option /b with address $0801\n",
             "the dump does not exist: {full}"),
            (["/z"], "missing.bin", "Ignored options options: /z\n",
             "the dump does not exist: {full}"),
        ]
        for args, name, before, hint in cases:
            with self.subTest(args=args, name=name):
                ws = self.workspace()
                res = ws.run(*args, name, "out.bmp")
                full = ws.full_path(name)
                self.assertFileError(res, before, full, errno.ENOENT,
                                     hint=hint.format(full=full, folder=folder_of(full)))
                self.assertEqual(ws.listing(), [], "nothing may be created")

    @posix_only
    def test_unopenable_input_names(self):
        # (name, code); the name is printed as given, made full, with the
        # build's own C library's description of the code
        cases = [
            ("dangling.bin", errno.ENOENT, "the dump does not exist: {full}"),
            ("loop.bin", errno.ELOOP, None),
            ("plain.bin/in.bin", errno.ENOTDIR, "the dump's folder is not a folder: {folder}"),
            ("dir", errno.EISDIR, "the dump is a folder: {full}"),
        ]
        for name, code, hint in cases:
            with self.subTest(name=name):
                ws = self.workspace()
                os.symlink("gone.bin", ws.path("dangling.bin"))
                os.symlink("loop.bin", ws.path("loop.bin"))
                ws.write("plain.bin", bytes(10))
                ws.mkdir("dir")
                before = ws.listing()
                res = ws.run(name, "out.bmp")
                full = ws.dir + "/" + name
                hint = hint and hint.format(full=full, folder=folder_of(full))
                self.assertFileError(res, "", full, code, hint=hint)
                self.assertEqual(ws.listing(), before)


class OutputFailureTest(QuorvexTestCase):
    """The output is made only after the checks; when it cannot be made the
    failure follows the "Creating bitmap..." line, nothing is made or changed
    in the folder and the dump stays as it was."""

    def prepare(self):
        ws = self.workspace()
        self.dump = bytes(scene_dump(21))
        ws.write("in.bin", self.dump)
        return ws

    def head(self, ws, name="in.bin"):
        return opened_lines(ws.full_path(name), 65536) + mapping_line(0, 0x10000) + CREATING

    def test_unusable_output_names(self):
        # (output name, code, POSIX file-system case); the folder holds the
        # dump, a directory out.bmp and, on POSIX, a link to it and a link
        # into a missing directory.
        # And the hint, where the names tell what is at fault (a link into a
        # missing folder is left to the system's reason).
        missing = "the output's folder does not exist: {folder}"
        folder = "the output is a folder: {shown}"
        cases = [
            ("nodir/out.bmp", errno.ENOENT, False, missing),
            ("./nodir/deeper/out.bmp", errno.ENOENT, False, missing),
            ("out.bmp", errno.EISDIR, True, folder),
            ("out.bmp/", errno.EISDIR, True, folder),
            (".", errno.EISDIR, True, folder),
            ("dirlink.bmp", errno.EISDIR, True, folder),
            ("in.bin/out.bmp", errno.ENOTDIR, True, "the output's folder is not a folder: {folder}"),
            ("nolink.bmp", errno.ENOENT, True, None),
        ]
        for name, code, posix, hint in cases:
            with self.subTest(out=name):
                if posix:
                    self.requirePosix()
                ws = self.prepare()
                ws.mkdir("out.bmp")
                if not IS_WINDOWS:
                    os.symlink("out.bmp", ws.path("dirlink.bmp"))
                    os.symlink("nodir/x.bmp", ws.path("nolink.bmp"))
                before = ws.listing()
                res = ws.run("in.bin", name)
                # The name is made full lexically; a final "/" stays.
                shown = ws.full_path(name) + ("/" if name.endswith("/") else "")
                hint = hint and hint.format(shown=shown, folder=folder_of(ws.full_path(name)))
                self.assertFileError(res, self.head(ws), shown, code, hint=hint)
                self.assertEqual(ws.listing(), before, "no directory or file may be made")
                self.assertEqual(os.listdir(ws.path("out.bmp")), [])
                self.assertEqual(ws.read("in.bin"), self.dump)

    @posix_only
    def test_output_in_a_missing_folder_behind_a_link(self):
        # With "lnk" a link to "elsewhere/sub", the system looks for
        # "lnk/../nodir" in "elsewhere", and the output's path is printed as
        # it does for a dump: as the system reads it, as far as the folders
        # go. Nothing is made in either place.
        ws = self.prepare()
        ws.write("elsewhere/sub/placeholder", b"")
        os.symlink(ws.path("elsewhere/sub"), ws.path("lnk"))
        real = os.path.realpath(ws.dir)
        for name, shown in [
            ("lnk/../nodir/x.bmp", real + "/elsewhere/nodir/x.bmp"),
            ("./lnk/../nodir/deeper/x.bmp", real + "/elsewhere/nodir/deeper/x.bmp"),
            (ws.path("lnk/../../nodir/x.bmp"), real + "/nodir/x.bmp"),
        ]:
            with self.subTest(out=name):
                before = (ws.listing(), os.listdir(ws.path("elsewhere")))
                res = ws.run("in.bin", name)
                self.assertFileError(res, self.head(ws), shown, errno.ENOENT,
                                     hint="the output's folder does not exist: "
                                     + folder_of(shown))
                self.assertEqual((ws.listing(), os.listdir(ws.path("elsewhere"))), before)
                self.assertEqual(ws.read("in.bin"), self.dump)

    @posix_only
    def test_output_that_is_no_regular_file(self):
        # Created as create-always does it: a device or a FIFO is opened,
        # nothing truncates it, and the mapping that would grow it fails.
        cases = [("/dev/null", "/dev/null"), ("fifo.bmp", None)]
        for name, shown in cases:
            with self.subTest(out=name):
                ws = self.prepare()
                if shown is None:
                    os.mkfifo(ws.path(name))
                before = ws.listing()
                res = ws.run("in.bin", name)
                self.assertUnnamedFileError(res, self.head(ws), errno.ENODEV)
                self.assertEqual(ws.listing(), before)
                self.assertEqual(ws.read("in.bin"), self.dump)

    def run_in_cmd(self, command):
        """A fresh workspace with quorvex.exe in it, and the command run there
        by Wine's cmd."""
        ws = self.prepare()
        shutil.copyfile(exe_path(), ws.path("quorvex.exe"))
        os.chmod(ws.path("quorvex.exe"), stat.S_IRWXU)
        done = subprocess.run(emulator_prefix() + ["cmd", "/c", command], cwd=ws.dir,
                              stdin=subprocess.DEVNULL, stdout=subprocess.PIPE,
                              stderr=subprocess.PIPE, timeout=60)
        return ws, done

    @unittest.skipUnless(IS_WINDOWS and emulator_prefix(), "the Windows build under Wine's cmd")
    def test_files_that_cmd_redirects_standard_output_to(self):
        # cmd opens the file for writing, sharing reading and writing, so the
        # run's own open would fail for a sharing violation, reported into
        # the file itself. The identity is compared first: the refusal goes
        # to standard error, after the switches' lines, and the file gets no
        # line of the report.
        rows = [
            ("quorvex.exe in.bin x.bmp > x.bmp", "x.bmp", b"",
             "!Output file is the program's standard output!"),
            ("quorvex.exe /b:0 in.bin x.bmp >> in.bin", "in.bin", None,
             "Parsed option /b with address $0000\n!Input file is the program's standard output!"),
        ]
        for command, redirected, left, refusal in rows:
            with self.subTest(command=command):
                ws, done = self.run_in_cmd(command)
                self.assertEqual(done.returncode, 1, done.stdout)
                self.assertEqual(done.stderr.decode("latin-1").replace("\r\n", "\n"),
                                 refusal + "\n")
                self.assertEqual(ws.read(redirected), self.dump if left is None else left)
                self.assertEqual(ws.read("in.bin"), self.dump)

    @unittest.skipUnless(IS_WINDOWS and emulator_prefix(), "the Windows build under Wine's cmd")
    def test_files_that_cmd_redirects_standard_error_to(self):
        # Standard error gets nothing, and the run goes on as its own opens
        # decide: cmd holds the file open for writing, so the picture's open,
        # which shares nothing, and the dump's, which denies writers, fail
        # for the sharing violation, reported on standard output.
        rows = [
            ("quorvex.exe in.bin e.bmp 2> e.bmp", "e.bmp", b"", True),
            ("quorvex.exe in.bin x.bmp 2>> in.bin", "in.bin", None, False),
        ]
        for command, redirected, left, head in rows:
            with self.subTest(command=command):
                ws, done = self.run_in_cmd(command)
                res = Result(done, "quorvex.exe")
                res.stdout = res.stdout.replace("\r\n", "\n")
                self.assertFileError(res, self.head(ws) if head else "",
                                     ws.full_path(redirected), errno.EBUSY)
                self.assertEqual(ws.read(redirected), self.dump if left is None else left)
                self.assertEqual(ws.read("in.bin"), self.dump)
                self.assertFalse(ws.exists("x.bmp"))

    def test_input_named_as_output(self):
        # (input name, output name, POSIX file-system case); the refusal
        # comes while the dump is held open for reading, under every name of
        # it, and the dump is never truncated.
        cases = [
            ("in.bin", "in.bin", False),
            ("in.bin", "./in.bin", False),
            ("in.bin", "sub/../in.bin", False),
            ("in.bin", "absolute", True),
            ("in.bin", "hard.bin", True),
            ("in.bin", "soft.bin", True),
            ("soft.bin", "in.bin", True),
            ("./hard.bin", "sub/../soft.bin", True),
        ]
        for input_name, out, posix in cases:
            with self.subTest(input=input_name, out=out):
                if posix:
                    self.requirePosix()
                ws = self.prepare()
                ws.mkdir("sub")
                if not IS_WINDOWS:
                    os.link(ws.path("in.bin"), ws.path("hard.bin"))
                    os.symlink("in.bin", ws.path("soft.bin"))
                if out == "absolute":
                    out = ws.path("in.bin")
                before = ws.listing()
                res = ws.run(input_name, out)
                self.assertFileError(res, self.head(ws, input_name), ws.full_path(out),
                                     errno.EBUSY)
                self.assertEqual(ws.read("in.bin"), self.dump, "the dump must stay unchanged")
                self.assertEqual(ws.listing(), before, "no file may be made")

    def test_output_given_as_path_succeeds_elsewhere(self):
        # The same names that fail above work for a distinct output file.
        ws = self.prepare()
        ws.mkdir("sub")
        res = ws.run("in.bin", "sub/../sub/out.bmp")
        self.assertRun(res, self.head(ws) + SUCCESS, 0)
        self.assertEqual(len(ws.read("sub/out.bmp")), BMP_SIZE)
        self.assertEqual(ws.read("in.bin"), self.dump)


class ClosedStreamTest(DumpTestCase):
    """A stream closed at start-up (>&-, 2>&-, <&-) is no file of the run:
    neither the dump's open nor the output's takes its descriptor (on
    Windows a file handle never is a standard stream's). The lines are
    lost, and the output is the one an ordinary run makes."""

    def test_streams_closed_at_start_up(self):
        every = ["out.bmp", "out.png", "out.txt"]
        rows = [
            ([1], [], every),        # >&-
            ([2], [], every),        # 2>&-: the whole report on standard output
            ([0], [], every),        # <&-
            # Echo lines and the lattice's warning (which a text map refuses).
            ([1], ["/b:0", "/l:fffd"], ["out.bmp", "out.png"]),
        ]
        if not IS_WINDOWS:
            # Under Wine a program that opens a file with the host's 0 and 1
            # both closed dies in Wine's own fd passing, before its first line.
            rows += [([0, 1], [], every), ([0, 1, 2], [], every)]
        for fds, switches, outputs in rows:
            for output in outputs:
                with self.subTest(closed=fds, switches=switches, output=output):
                    ordinary = self.run_quorvex(*switches, "in.bin", "ref-" + output)
                    self.assertEqual(ordinary.status, 0, ordinary.stdout)

                    def close_them(fds=fds):
                        for fd in fds:
                            os.close(fd)
                    res = self.run_quorvex(*switches, "in.bin", output, preexec_fn=close_them)
                    self.assertEqual((res.status, res.error_text), (0, ""))
                    expected = "" if 1 in fds else ordinary.stdout.replace("ref-" + output, output)
                    self.assertEqual(res.stdout, expected)
                    self.assertTrue(self.ws.read(output) == self.ws.read("ref-" + output),
                                    "not the ordinary run's output")
                    os.remove(self.ws.path(output))
                    self.assertDumpIntact()


ERROR_INVALID_PARAMETER = 0x57
ERROR_DISK_FULL = 0x70


@unittest.skipUnless(IS_WINDOWS, "the Windows build; the POSIX build's are test_inputs and "
                     "test_disk_full")
class WindowsSizeAndRoomTest(DumpTestCase):
    """The Windows build's 32-bit positions and its room check, under Wine:
    Wine's SetFilePointer moves past 32 bits where Windows fails, and a
    volume hands out whole clusters."""

    def test_a_dump_of_4_gib_or_more_is_refused_by_the_seek(self):
        # The length is asked with 32-bit seeks, and the one to the end fails
        # as Windows fails it: never a false "empty" (4 GiB, whose low 32
        # bits are 0) or "changed" (5 GiB).
        for length in [1 << 32, 5 << 30]:
            with self.subTest(length=length):
                with open(self.ws.path("big.bin"), "wb") as f:
                    f.write(b"\x01")
                    f.truncate(length)
                res = self.run_quorvex("big.bin", "out.bmp")
                shown = self.ws.full_path("big.bin")
                self.assertRegex(res.stdout, re.compile(
                    r"\AOpened input file : \"%s\"!\n\"%s\"\n 0x%08X\n .+!\n\Z" % (
                        re.escape(shown), re.escape(shown), ERROR_INVALID_PARAMETER), re.S))
                self.assertEqual((res.status, res.stderr), (1, b""))
                self.assertAbsent("out.bmp")
                os.remove(self.ws.path("big.bin"))

    def fill(self, name):
        """Fills the file system of the folder of name with one file until
        nothing is left for it."""
        with open(self.ws.path(name), "wb", buffering=0) as f:
            for chunk in [65536, 4096, 512, 1]:
                try:
                    while True:
                        f.write(bytes(chunk))
                except OSError as full:
                    self.assertEqual(full.errno, errno.ENOSPC)

    def test_a_sparse_old_file_gives_back_its_allocation(self):
        mount_small_tmpfs(self, self.ws.path("tiny"), size="64k")
        # A sparse old picture of 2 MiB holds one page: it gives back that
        # page, not its size, and the new picture does not fit in 64 KiB.
        old = b"BM" + bytes(range(256)) * 16
        with open(self.ws.path("tiny/old.bmp"), "wb") as f:
            f.write(old)
            f.truncate(2 << 20)
        res = self.run_quorvex("in.bin", "tiny/old.bmp")
        self.assertRegex(res.stdout, re.compile(re.escape(self.head()) +
                         r"!\n <No file name> : 0x%08X\n .+!\n\Z" % ERROR_DISK_FULL, re.S))
        self.assertEqual((res.status, res.stderr), (1, b""))
        with open(self.ws.path("tiny/old.bmp"), "rb") as f:
            self.assertEqual(f.read(len(old)), old)
        self.assertEqual(os.path.getsize(self.ws.path("tiny/old.bmp")), 2 << 20)

    def test_a_link_is_judged_by_the_volume_it_leads_to(self):
        # A link in the roomy working folder (made on the host; Wine follows
        # it) to an old picture on a 64 KiB file system: the room that counts
        # is where the old picture is, and it is kept.
        mount_small_tmpfs(self, self.ws.path("tiny"), size="64k")
        old = b"BM" + bytes(range(256)) * 40
        self.ws.write("tiny/old.bmp", old)
        os.symlink(self.ws.path("tiny/old.bmp"), self.ws.path("to-old.bmp"))
        res = self.run_quorvex("in.bin", "to-old.bmp")
        self.assertRegex(res.stdout, re.compile(re.escape(self.head()) +
                         r"!\n <No file name> : 0x%08X\n .+!\n\Z" % ERROR_DISK_FULL, re.S))
        self.assertEqual((res.status, res.stderr), (1, b""))
        self.assertEqual(self.ws.read("tiny/old.bmp"), old)

    def test_sizes_compare_in_clusters(self):
        # A PNG one byte into the last cluster of an old file of that many
        # clusters fits where the old one was, on a file system full to the
        # last byte, though it is larger than the old one.
        mount_small_tmpfs(self, self.ws.path("small"), size="256k")
        made = self.run_quorvex("in.bin", "cave.png")
        self.assertEqual(made.status, 0, made.stdout)
        size = os.path.getsize(self.ws.path("cave.png"))
        cluster = os.statvfs(self.ws.path("small")).f_bsize
        if size % cluster == 1:
            self.skipTest("the picture is one byte into a cluster")
        self.ws.write("small/cave.png", bytes((size - 1) // cluster * cluster + 1))
        self.fill("small/filler")
        self.assertEqual(os.statvfs(self.ws.path("small")).f_bavail, 0)
        res = self.run_quorvex("in.bin", "small/cave.png")
        self.assertEqual((res.status, res.stderr), (0, b""), res.stdout)
        self.assertEqual(self.ws.read("small/cave.png"), self.ws.read("cave.png"))


if __name__ == "__main__":
    unittest.main()
