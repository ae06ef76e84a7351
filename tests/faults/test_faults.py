"""Fault tests of the quorvex executable.

Every fault a user can meet with the files and the standard output of a run,
each one run through the real binary. A case checks the exit status (1), the
whole report on standard output (ending in its "!"-framed message), an empty
error stream, which files exist afterwards, and that the input dump is byte
for byte what it was before the run.

Environment:
  QUORVEX_EXE          the executable under test
  QUORVEX_HOLD_BITMAP  the helper that holds a file the way a run holds its
                       output (tests/faults/HoldBitmap.cpp)

Usage: test_faults.py [TestClass ...]   (all classes when none is named)
Exit status 0 when all ran cases passed, 1 on a failure, 77 when every case
was skipped.
"""

import errno
import fcntl
import os
import posixpath
import random
import resource
import shutil
import signal
import subprocess
import sys
import tempfile
import time
import unittest

EXE = os.environ.get("QUORVEX_EXE", "")
HOLD_BITMAP = os.environ.get("QUORVEX_HOLD_BITMAP", "")

PICTURE_SIZE = 80 * 44 * 32 + 118  # the cave's bitmap: headers, palette, pixels
DUMP = random.Random(4).randbytes(65536)  # renders with the default layout
SUCCESS = "Bitmap created successfully.\n"
RUN_TIMEOUT = 60  # seconds; a run that takes longer hangs
WRITE_SYSCALLS = ("1", "4", "64")  # write on x86-64, i386, arm64 and riscv


def file_fault(name, code):
    """The report of a cFileException: "!", the quoted name, the code and
    the system's description, framed by the closing "!"."""
    return '!\n"%s"\n 0x%08X\n %s!\n' % (name, code, os.strerror(code))


def unnamed_fault(code):
    """The report of a cFileException from the unnamed output mapping."""
    return "!\n <No file name> : 0x%08X\n %s!\n" % (code, os.strerror(code))


def ignore_sigxfsz_and_limit_files(limit):
    """A preexec_fn: file size limit in bytes, SIGXFSZ ignored so that the
    limit shows as EFBIG instead of ending the process."""

    def apply():
        signal.signal(signal.SIGXFSZ, signal.SIG_IGN)
        resource.setrlimit(resource.RLIMIT_FSIZE, (limit, limit))

    return apply


class FaultCase(unittest.TestCase):
    """A private directory holding the dump in.bin, the runs' working
    directory."""

    def setUp(self):
        if not EXE or not os.access(EXE, os.X_OK):
            self.fail("QUORVEX_EXE does not name an executable: %r" % EXE)
        self.dir = os.path.realpath(tempfile.mkdtemp(prefix="quorvex-faults-"))
        self.addCleanup(shutil.rmtree, self.dir, True)
        self.dump = self.path("in.bin")
        with open(self.dump, "wb") as f:
            f.write(DUMP)

    def path(self, name):
        """The full path the program shows for a name given relative to the
        working directory: made lexically, no link followed."""
        return posixpath.normpath(posixpath.join(self.dir, name))

    def run_quorvex(self, args, **options):
        options.setdefault("stdout", subprocess.PIPE)
        options.setdefault("stderr", subprocess.PIPE)
        return subprocess.run([EXE] + args, cwd=self.dir, timeout=RUN_TIMEOUT, **options)

    def render_head(self, input_name="in.bin"):
        """The report of a run with the dump, up to the bitmap's creation."""
        return (
            'Opened input file : "%s"\n : Length is 65536\n'
            "Active mapping : $0000 - $ffff\nCreating bitmap...\n" % self.path(input_name)
        )

    def assertFault(self, result, expected_stdout):
        self.assertEqual(result.stdout.decode("latin-1"), expected_stdout)
        self.assertEqual(result.stderr, b"", "nothing belongs on the error stream")
        self.assertEqual(result.returncode, 1)

    def assertDumpIntact(self):
        with open(self.dump, "rb") as f:
            self.assertTrue(f.read() == DUMP, "the input dump changed")

    def assertAbsent(self, name):
        self.assertFalse(os.path.lexists(self.path(name)), "%s should not exist" % name)

    def assertPicture(self, name):
        with open(self.path(name), "rb") as f:
            picture = f.read()
        self.assertEqual(len(picture), PICTURE_SIZE)
        self.assertEqual(picture[:2], b"BM")
        return picture

    def reference_picture(self):
        """The picture of the dump made by an undisturbed run."""
        result = self.run_quorvex(["in.bin", "reference.bmp"])
        self.assertEqual(result.returncode, 0, result.stdout)
        picture = self.assertPicture("reference.bmp")
        os.remove(self.path("reference.bmp"))
        return picture

    def start_blocked_on_report(self, args):
        """Starts a run of the dump whose standard output is a pipe with room
        for exactly the report up to "Creating bitmap...", so that the run
        blocks writing its success line, after drawing, while it holds its
        output. Returns the process and the pipe's reading end (a file) once
        the run is blocked there."""
        head = self.render_head().encode()
        read_end, write_end = os.pipe()
        report = os.fdopen(read_end, "rb", buffering=0)
        self.addCleanup(report.close)
        try:
            try:
                capacity = fcntl.fcntl(write_end, fcntl.F_SETPIPE_SZ, os.sysconf("SC_PAGE_SIZE"))
            except (AttributeError, OSError) as error:
                self.skipTest("pipe capacity cannot be set here: %s" % error)
            os.write(write_end, b"f" * (capacity - len(head)))
            process = subprocess.Popen(
                [EXE] + args, cwd=self.dir, stdout=write_end, stderr=subprocess.PIPE
            )
        finally:
            os.close(write_end)
        self.addCleanup(self._end_process, process)
        deadline = time.monotonic() + RUN_TIMEOUT
        while not self._blocked_in_write(process.pid):
            if process.poll() is not None:
                self.fail("the run ended (status %s) instead of blocking" % process.returncode)
            if time.monotonic() > deadline:
                self.fail("the run never blocked on its report")
            time.sleep(0.01)
        output = self.path(args[-1])
        self.assertTrue(
            os.path.isfile(output) and os.path.getsize(output) == PICTURE_SIZE,
            "the blocked run holds no picture",
        )
        return process, report

    def _blocked_in_write(self, pid):
        """True while the process sleeps in a write to its standard output."""
        try:
            with open("/proc/%d/stat" % pid) as f:
                state = f.read().rpartition(")")[2].split()[0]
            with open("/proc/%d/wchan" % pid) as f:
                wchan = f.read().strip()
            with open("/proc/%d/syscall" % pid) as f:
                syscall = f.read().split()
        except (OSError, IndexError) as error:
            self.skipTest("cannot see where the run waits (/proc): %s" % error)
        in_write = len(syscall) > 1 and syscall[1] == "0x1" and syscall[0] in WRITE_SYSCALLS
        return state == "S" and (in_write or "pipe_write" in wchan)

    @staticmethod
    def _end_process(process):
        if process.poll() is None:
            process.kill()
        process.wait()
        if process.stderr:
            process.stderr.close()


class OutputIsInputTest(FaultCase):
    """The dump named again as the output, however it is spelled: the bitmap's
    creation is refused while the dump is held open for reading, and the
    dump is never truncated."""

    def test_every_spelling_of_the_dump_as_output(self):
        os.mkdir(self.path("sub"))
        os.link(self.dump, self.path("hard.bin"))
        os.symlink("in.bin", self.path("soft.bin"))
        cases = [
            ("in.bin", "in.bin"),
            ("in.bin", "./in.bin"),
            ("in.bin", "sub/../in.bin"),
            ("in.bin", self.dump),
            ("in.bin", "hard.bin"),
            ("in.bin", "soft.bin"),
            ("soft.bin", "in.bin"),
            ("./hard.bin", "sub/../soft.bin"),
        ]
        entries = sorted(os.listdir(self.dir))
        for input_name, output_name in cases:
            with self.subTest(input=input_name, output=output_name):
                result = self.run_quorvex([input_name, output_name])
                self.assertFault(
                    result,
                    self.render_head(input_name) + file_fault(self.path(output_name), errno.EBUSY),
                )
                self.assertDumpIntact()
                self.assertEqual(sorted(os.listdir(self.dir)), entries)


class BusyOutputTest(FaultCase):
    """Two runs at once on the same output: the second is refused while the
    first holds the file, and leaves the first's file alone."""

    def test_output_held_as_a_bitmap_is_refused_under_every_name(self):
        if not HOLD_BITMAP or not os.access(HOLD_BITMAP, os.X_OK):
            self.fail("QUORVEX_HOLD_BITMAP does not name an executable: %r" % HOLD_BITMAP)
        os.mkdir(self.path("sub"))
        holder = subprocess.Popen(
            [HOLD_BITMAP, "held.bmp"],
            cwd=self.dir,
            stdin=subprocess.PIPE,
            stdout=subprocess.PIPE,
            stderr=subprocess.PIPE,
        )
        self.addCleanup(self._end_process, holder)
        self.assertEqual(holder.stdout.readline(), b"held\n")
        os.link(self.path("held.bmp"), self.path("held-hard.bmp"))
        os.symlink("held.bmp", self.path("held-soft.bmp"))
        with open(self.path("held.bmp"), "rb") as f:
            held = f.read()
        self.assertEqual(len(held), PICTURE_SIZE)

        for name in ["held.bmp", "./held.bmp", "sub/../held.bmp", "held-hard.bmp", "held-soft.bmp"]:
            with self.subTest(output=name):
                result = self.run_quorvex(["in.bin", name])
                self.assertFault(result, self.render_head() + file_fault(self.path(name), errno.EBUSY))
                with open(self.path("held.bmp"), "rb") as f:
                    self.assertTrue(f.read() == held, "the refused run changed the held file")
                self.assertDumpIntact()

        holder.stdin.close()
        self.assertEqual(holder.wait(timeout=RUN_TIMEOUT), 0)
        # Released, the same output is made as usual.
        result = self.run_quorvex(["in.bin", "held.bmp"])
        self.assertEqual(result.returncode, 0, result.stdout)
        self.assertPicture("held.bmp")

    def test_second_run_is_refused_while_the_first_draws(self):
        reference = self.reference_picture()
        first, report = self.start_blocked_on_report(["in.bin", "out.bmp"])
        second = self.run_quorvex(["in.bin", "out.bmp"])
        self.assertFault(second, self.render_head() + file_fault(self.path("out.bmp"), errno.EBUSY))
        self.assertDumpIntact()
        # Draining the pipe lets the first run finish its report.
        received = report.readall()
        self.assertEqual(first.wait(timeout=RUN_TIMEOUT), 0)
        self.assertEqual(first.stderr.read(), b"")
        self.assertEqual(received.lstrip(b"f").decode(), self.render_head() + SUCCESS)
        self.assertTrue(self.assertPicture("out.bmp") == reference, "the first run's picture is damaged")
        self.assertDumpIntact()


class OutputPathTest(FaultCase):
    """An output name that no file can be made under."""

    def test_output_that_cannot_be_made(self):
        os.mkdir(self.path("outdir"))
        cases = [
            ("nodir/out.bmp", errno.ENOENT),
            ("outdir", errno.EISDIR),
            ("outdir/", errno.EISDIR),
            (".", errno.EISDIR),
        ]
        for name, code in cases:
            with self.subTest(output=name):
                result = self.run_quorvex(["in.bin", name])
                shown = self.path(name) + ("/" if name.endswith("/") else "")
                self.assertFault(result, self.render_head() + file_fault(shown, code))
                self.assertAbsent("nodir")
                self.assertEqual(os.listdir(self.path("outdir")), [])
                self.assertDumpIntact()


class InputKindTest(FaultCase):
    """Inputs that are no dump: refused without blocking, and no output file
    is made."""

    def test_input_that_is_no_dump(self):
        os.mkdir(self.path("dir"))
        os.mkfifo(self.path("fifo"))
        cases = [
            ("dir", file_fault(self.path("dir"), errno.EISDIR)),
            # The length is asked for after the open line has begun; the
            # report follows straight after its closing quotation mark.
            ("fifo", 'Opened input file : "%s"' % self.path("fifo")
             + file_fault(self.path("fifo"), errno.ESPIPE)),
            ("/dev/null", 'Opened input file : "/dev/null"\n : Length is 0\n!Input file is empty!\n'),
            ("missing.bin", file_fault(self.path("missing.bin"), errno.ENOENT)),
        ]
        for name, expected in cases:
            with self.subTest(input=name):
                result = self.run_quorvex([name, "out.bmp"])
                self.assertFault(result, expected)
                self.assertAbsent("out.bmp")


class OriginTest(FaultCase):
    """An origin at the end of the input leaves an empty window; one beyond it
    has no window at all. Both are refused before any output exists."""

    def test_origin_at_and_beyond_the_end(self):
        with open(self.dump, "wb") as f:
            f.write(DUMP[:0x100])
        at_end = "Active mapping : $%s\n!Buffered colour info not in mapping!\n"
        beyond = "!Origin is beyond the end of the input file!\n"
        cases = [
            (["/o:100"], "Parsed option /o with offset $100\n", at_end % "0000 - $ffffffff"),
            (
                ["/b:1000", "/o:100"],
                "Parsed option /b with address $1000\nParsed option /o with offset $100\n",
                at_end % "1000 - $fff",
            ),
            (["/o:101"], "Parsed option /o with offset $101\n", beyond),
            (["/o:ffff"], "Parsed option /o with offset $ffff\n", beyond),
        ]
        for switches, echo, tail in cases:
            with self.subTest(switches=switches):
                result = self.run_quorvex(switches + ["in.bin", "out.bmp"])
                self.assertFault(
                    result,
                    echo + 'Opened input file : "%s"\n : Length is 256\n' % self.dump + tail,
                )
                self.assertAbsent("out.bmp")
                with open(self.dump, "rb") as f:
                    self.assertTrue(f.read() == DUMP[:0x100], "the input dump changed")


class SparseInputTest(FaultCase):
    """Inputs of 4 GiB and more, whose length does not fit the file library's
    32-bit positions: a clear report and no crash. The largest length that
    fits is read as usual."""

    def make_sparse(self, name, length):
        path = self.path(name)
        with open(path, "wb") as f:
            f.truncate(length)
        info = os.stat(path)
        if info.st_blocks * 512 > 1 << 20:
            self.skipTest("this file system makes no sparse files")
        return path, info

    def test_inputs_of_4_gib_and_more(self):
        for length in [1 << 32, (1 << 32) + 1, (8 << 30) + 100]:
            with self.subTest(length=length):
                path, before = self.make_sparse("big.bin", length)
                result = self.run_quorvex(["big.bin", "out.bmp"])
                self.assertFault(
                    result, 'Opened input file : "%s"' % path + file_fault(path, errno.EOVERFLOW)
                )
                self.assertAbsent("out.bmp")
                after = os.stat(path)
                self.assertEqual(
                    (after.st_size, after.st_blocks, after.st_mtime_ns),
                    (before.st_size, before.st_blocks, before.st_mtime_ns),
                    "the input changed",
                )
                os.remove(path)

    def test_largest_input_that_fits(self):
        path, _ = self.make_sparse("big.bin", (1 << 32) - 1)
        result = self.run_quorvex(["big.bin", "out.bmp"])
        self.assertEqual(
            result.stdout.decode("latin-1"),
            'Opened input file : "%s"\n : Length is 4294967295\n'
            "Active mapping : $0000 - $fffffffe\nCreating bitmap...\n" % path + SUCCESS,
        )
        self.assertEqual((result.returncode, result.stderr), (0, b""))
        self.assertPicture("out.bmp")


class FullDiskTest(FaultCase):
    """No room for the picture, through the file size limit (no privileges
    needed): the output's mapping cannot grow the file, which is a clean
    cFileException at creation, never a SIGBUS while drawing. The empty file
    made by the open stays, holding no picture."""

    def test_no_room_for_the_picture(self):
        for limit in [0, PICTURE_SIZE - 1]:
            with self.subTest(limit=limit):
                result = self.run_quorvex(
                    ["in.bin", "out.bmp"], preexec_fn=ignore_sigxfsz_and_limit_files(limit)
                )
                self.assertFault(result, self.render_head() + unnamed_fault(errno.EFBIG))
                with open(self.path("out.bmp"), "rb") as f:
                    self.assertFalse(f.read().startswith(b"BM"), "a picture was begun")
                self.assertDumpIntact()
                os.remove(self.path("out.bmp"))

    def test_exactly_enough_room(self):
        result = self.run_quorvex(
            ["in.bin", "out.bmp"], preexec_fn=ignore_sigxfsz_and_limit_files(PICTURE_SIZE)
        )
        self.assertEqual(result.stdout.decode("latin-1"), self.render_head() + SUCCESS)
        self.assertEqual((result.returncode, result.stderr), (0, b""))
        self.assertPicture("out.bmp")


class FullTmpfsTest(FaultCase):
    """No room for the picture on a tiny tmpfs (needs root and mount)."""

    def test_full_tmpfs(self):
        if os.geteuid() != 0:
            self.skipTest("mounting a tmpfs needs root")
        mount = shutil.which("mount")
        umount = shutil.which("umount")
        if not mount or not umount:
            self.skipTest("no mount command")
        point = self.path("small")
        os.mkdir(point)
        mounted = subprocess.run(
            [mount, "-t", "tmpfs", "-o", "size=64k,mode=0700", "quorvex-faults", point],
            capture_output=True,
        )
        if mounted.returncode != 0:
            self.skipTest("mount refused: %s" % mounted.stderr.decode(errors="replace").strip())
        self.addCleanup(subprocess.run, [umount, point], capture_output=True)

        result = self.run_quorvex(["in.bin", "small/out.bmp"])
        self.assertFault(result, self.render_head() + unnamed_fault(errno.ENOSPC))
        with open(self.path("small/out.bmp"), "rb") as f:
            self.assertFalse(f.read().startswith(b"BM"), "a picture was begun")
        self.assertDumpIntact()

        # With room enough the same run succeeds.
        remounted = subprocess.run(
            [mount, "-o", "remount,size=1m", point], capture_output=True
        )
        self.assertEqual(remounted.returncode, 0, remounted.stderr)
        result = self.run_quorvex(["in.bin", "small/out.bmp"])
        self.assertEqual((result.returncode, result.stderr), (0, b""), result.stdout)
        self.assertPicture("small/out.bmp")


class StandardOutputTest(FaultCase):
    """Standard output that cannot take the report. A line that cannot be
    written ends the run there with status 1 (nothing can be said about it,
    and the error stream stays unused): never a crash, a hang, or a status 0
    for a run whose report was lost. Stopped before the bitmap's creation, the
    run makes no output file."""

    def assertLostReport(self, result):
        self.assertEqual(result.returncode, 1)
        self.assertEqual(result.stderr, b"")

    def test_report_cannot_be_written_from_the_start(self):
        def closed_stdout():
            os.close(1)

        def pipe_without_reader():
            read_end, write_end = os.pipe()
            os.close(read_end)
            return write_end

        devices = {
            "closed": lambda: dict(stdout=subprocess.DEVNULL, preexec_fn=closed_stdout),
            "pipe without reader": lambda: dict(stdout=pipe_without_reader()),
            "/dev/full": lambda: dict(stdout=open("/dev/full", "wb")),
        }
        for label, make in devices.items():
            for switches in [[], ["/b:0"]]:
                with self.subTest(stdout=label, switches=switches):
                    options = make()
                    try:
                        result = self.run_quorvex(switches + ["in.bin", "out.bmp"], **options)
                    finally:
                        stream = options["stdout"]
                        if isinstance(stream, int) and stream >= 0:
                            os.close(stream)
                        elif hasattr(stream, "close"):
                            stream.close()
                    self.assertLostReport(result)
                    self.assertAbsent("out.bmp")
                    self.assertDumpIntact()

    def test_reader_leaves_while_the_picture_is_drawn(self):
        reference = self.reference_picture()
        process, report = self.start_blocked_on_report(["in.bin", "out.bmp"])
        report.close()  # the blocked success line now meets a broken pipe
        self.assertEqual(process.wait(timeout=RUN_TIMEOUT), 1)
        self.assertEqual(process.stderr.read(), b"")
        # Everything had been drawn, and unwinding closed the picture.
        self.assertTrue(self.assertPicture("out.bmp") == reference)
        self.assertDumpIntact()

    def test_disk_full_under_the_report(self):
        # The report goes to a file that the size limit lets grow by exactly
        # the lines up to "Creating bitmap...": the success line finds no room.
        reference = self.reference_picture()
        head = self.render_head().encode()
        log = self.path("report.txt")
        with open(log, "wb") as f:
            f.write(b"r" * (PICTURE_SIZE - len(head)))
        with open(log, "ab") as stream:
            result = self.run_quorvex(
                ["in.bin", "out.bmp"],
                stdout=stream,
                preexec_fn=ignore_sigxfsz_and_limit_files(PICTURE_SIZE),
            )
        self.assertLostReport(result)
        with open(log, "rb") as f:
            self.assertEqual(f.read()[-len(head) :], head)
        self.assertEqual(os.path.getsize(log), PICTURE_SIZE)
        self.assertTrue(self.assertPicture("out.bmp") == reference)
        self.assertDumpIntact()


def main(argv):
    loader = unittest.TestLoader()
    names = argv[1:]
    if names:
        suite = unittest.TestSuite(loader.loadTestsFromName(name, sys.modules[__name__]) for name in names)
    else:
        suite = loader.loadTestsFromModule(sys.modules[__name__])
    result = unittest.TextTestRunner(verbosity=2, stream=sys.stdout).run(suite)
    if not result.wasSuccessful():
        return 1
    if result.testsRun > 0 and len(result.skipped) == result.testsRun:
        return 77
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
