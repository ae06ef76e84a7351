"""Files written by real VICE builds, and the recipes of README.md and
doc/quorvex.1 that read them.

tests/fixtures/vice/ holds three snapshots (VICE 3.10 x64sc, 3.8 x64, 2.4
x64) and a monitor `save` file, each written with an earlier sample dump in
the emulated RAM (see tests/fixtures/vice/MANIFEST.md; the dump is kept in
tests/fixtures/earlier-sample). Each recipe, quorvex on a snapshot with no
switch, and quorvex-origin must make quorvex draw exactly that dump's picture
from them; quorvex-origin must refuse, with
one line on the error stream and status 1, whatever it cannot use, and
quorvex a snapshot it cannot read, with one "!" line, status 1 and no output
file.

The harness's environment (tests/harness/quorvex_e2e.py) names both programs
under test: QUORVEX_EXE and QUORVEX_ORIGIN_EXE.
"""

import gzip
import os
import re
import shlex
import shutil
import stat
import struct
import subprocess
import unittest

from quorvex_e2e import (CREATING, EMPTY_INPUT, IS_WINDOWS, NO_CAVE_HINT, ON_NODE, ROOT, SUCCESS, DumpTestCase,
                         emulator_prefix, exe_path, layout, mapping_line, opened_lines,
                         earlier_sample_bytes, origin_exe_path, reference_bmp, run_program)

FIXTURES = os.path.join(ROOT, "tests", "fixtures", "vice")

# (fixture, the switch quorvex-origin prints for it, its machine)
SNAPSHOTS = [("3.10-x64sc.vsf", "/o:d1", "C64SC"), ("3.8-x64.vsf", "/o:b1", "C64"),
             ("2.4-x64.vsf", "/o:84", "C64")]
SAVE_FILE = "3.10-x64sc-save.prg"

# quorvex's lines for a snapshot read with no /o switch.
SNAPSHOT_READ = "Reading VICE snapshot (%s): RAM at offset $%x\n"
# A snapshot's window is its RAM: 64 KiB from $0000.
RAM_WINDOW = mapping_line(0, 0x10000)
SNAPSHOT_REFUSED = ("!Input file is a VICE snapshot that cannot be read: %s"
                    " (/o:0 reads it as a raw dump)!\n")

# The recipes as the README and the man page give them, word for word.
PLAIN_SNAPSHOT_RECIPE = "quorvex cave.vsf cave.bmp"
SNAPSHOT_RECIPE = "o=$(quorvex-origin cave.vsf) && quorvex $o cave.vsf cave.bmp"
SAVE_RECIPE = "quorvex /o:2 cave.prg cave.bmp"
BSAVE_RECIPE = "quorvex cave.bin cave.bmp"
BATCH_RECIPE = "\n".join([
    "printf '%s\\0' dumps/*.bin |",
    "  xargs -0 -n 1 -P \"$(nproc)\" sh -c \\",
    "  'quorvex \"$0\" \"${0%.*}.bmp\" >\"${0%.*}.log\"'",
])
SNAPSHOT_BATCH_RECIPE = "\n".join([
    "printf '%s\\0' dumps/*.vsf |",
    "  xargs -0 -n 1 -P \"$(nproc)\" sh -c \\",
    "  'o=$(quorvex-origin \"$0\") &&",
    "  quorvex $o \"$0\" \"${0%.*}.bmp\" >\"${0%.*}.log\"'",
])
FAILED_RUNS_RECIPE = "grep -l -e '^!' -e '\"!$' dumps/*.log"
PART_RECIPE = "quorvex /o:2 /b:0800 part.prg cave.bmp"  # after: save "part.prg" 0 0800 4dc2
WINDOWS_RECIPE = "for /f %o in ('quorvex-origin cave.vsf') do quorvex %o cave.vsf cave.bmp"

# The shell recipes and the POSIX stream cases run with the native build;
# the Windows build has its own recipe.
native_only = unittest.skipIf(IS_WINDOWS, "runs with the native build")

MODULE_HEADER = 22
HEADER_WITH_VERSION = 58
VERSION_BLOCK = 21


def fixture(name):
    with gzip.open(os.path.join(FIXTURES, name + ".gz"), "rb") as f:
        return f.read()


def program_on_path(bin_dir, name, exe):
    """Puts a program into bin_dir under name: a link to it, or, for a build
    that runs under an emulator (a cross build), a script that starts it
    there. Returns the path."""
    path = os.path.join(bin_dir, name)
    prefix = emulator_prefix()
    if not prefix:
        os.symlink(exe, path)
        return path
    with open(path, "w") as script:
        script.write("#!/bin/sh\nexec %s \"$@\"\n" % " ".join(shlex.quote(w) for w in prefix + [exe]))
    os.chmod(path, 0o755)
    return path


def modules(snapshot, start=HEADER_WITH_VERSION):
    """(offset, name, size) of every module of a well-formed snapshot."""
    found = []
    offset = start
    while offset < len(snapshot):
        name = snapshot[offset:offset + 16].rstrip(b"\0").decode("ascii")
        size = struct.unpack_from("<I", snapshot, offset + 18)[0]
        found.append((offset, name, size))
        offset += size
    return found


def module_offset(snapshot, name):
    return [m for m in modules(snapshot) if m[1] == name][0][0]


def with_module_size(snapshot, name, size):
    data = bytearray(snapshot)
    struct.pack_into("<I", data, module_offset(snapshot, name) + 18, size)
    return bytes(data)


def with_module_cut(snapshot, name, size):
    """The snapshot with module `name` cut to `size` bytes, its size field
    saying so: a chain that still adds up to the file's length."""
    at = module_offset(snapshot, name)
    old = struct.unpack_from("<I", snapshot, at + 18)[0]
    module = bytearray(snapshot[at:at + size])
    struct.pack_into("<I", module, 18, size)
    return snapshot[:at] + bytes(module) + snapshot[at + old:]


def words(text):
    """A command's words: where a document breaks the line (after "&&" or
    "|", or with a backslash) makes no difference to the shell."""
    return " ".join(text.replace("\\\n", " ").split())


def groff_text(source):
    """The man page's source lines with the escapes it uses for the recipes
    turned back into the characters they print."""
    for escape, char in (("\\(dq", '"'), ("\\(aq", "'"), ("\\-", "-"), ("\\e", "\\"),
                         ("\\&", "")):
        source = source.replace(escape, char)
    return source


class ViceTestCase(DumpTestCase):
    """The earlier sample, which the files hold, is the dump, and its picture
    the one every file and recipe must give: computed pixel by pixel,
    independently of quorvex."""

    DUMP = earlier_sample_bytes()

    def setUp(self):
        super().setUp()
        self.sample = self.DUMP
        self.picture = self.reference_picture()

    def origin(self, ws, *args):
        return run_program(origin_exe_path(), args, ws.dir)

    def assertOrigin(self, res, switch):
        self.assertEqual((res.stdout, res.error_text, res.status), (switch + "\n", "", 0),
                         repr(res))

    def assertRefused(self, res, name, reason):
        """One line "quorvex-origin: NAME: reason..." on the error stream,
        nothing on standard output, status 1."""
        self.assertEqual(res.stdout, "", repr(res))
        self.assertEqual(res.status, 1, repr(res))
        self.assertRegex(res.error_text,
                         r"\Aquorvex-origin: " + re.escape(name) + r": [^\n]+\n\Z")
        self.assertIn(reason, res.error_text)

    def assertRenders(self, ws, args, picture_name="cave.bmp"):
        res = ws.run(*(list(args) + [picture_name]))
        self.assertEqual(res.status, 0, res.stdout)
        self.assertTrue(res.stdout.endswith(SUCCESS), res.stdout)
        self.assertPicture(ws.read(picture_name), self.picture)


class OriginOfViceFiles(ViceTestCase):

    def test_reference_is_what_quorvex_draws_from_the_sample(self):
        ws = self.workspace()
        ws.write("sample.bin", self.sample)
        self.assertRenders(ws, ["sample.bin"])

    def test_each_snapshot_gives_its_switch_and_the_sample_picture(self):
        for name, switch, _ in SNAPSHOTS:
            with self.subTest(snapshot=name):
                ws = self.workspace()
                ws.write(name, fixture(name))
                res = self.origin(ws, name)
                self.assertOrigin(res, switch)
                self.assertRenders(ws, [res.stdout.strip(), name])

    def test_snapshot_without_the_version_block(self):
        # As VICE wrote them before 3.0: the modules follow the machine name.
        for name, switch, _ in SNAPSHOTS[:2]:
            with self.subTest(snapshot=name):
                data = fixture(name)
                self.assertEqual(data[37:50], b"VICE Version\x1a")
                old = data[:37] + data[37 + VERSION_BLOCK:]
                ws = self.workspace()
                ws.write("old.vsf", old)
                res = self.origin(ws, "old.vsf")
                self.assertOrigin(res, "/o:%x" % (int(switch[3:], 16) - VERSION_BLOCK))
                self.assertRenders(ws, [res.stdout.strip(), "old.vsf"])

    def test_chain_is_walked_past_a_module_inserted_before_c64mem(self):
        # x64 3.8 has its RAM at $b1: a module of $ff4e bytes before C64MEM
        # moves it to $ffff, the last offset /o reaches; one byte more puts
        # it beyond.
        data = fixture("3.8-x64.vsf")
        at = module_offset(data, "C64MEM")

        def inserted(size):
            pad = b"PADDING".ljust(16, b"\0") + b"\1\0" + struct.pack("<I", size)
            return data[:at] + pad + bytes(size - MODULE_HEADER) + data[at:]

        ws = self.workspace()
        ws.write("near.vsf", inserted(0xFF4E))
        res = self.origin(ws, "near.vsf")
        self.assertOrigin(res, "/o:ffff")
        self.assertRenders(ws, [res.stdout.strip(), "near.vsf"])
        ws.write("far.vsf", inserted(0xFF4F))
        self.assertRefused(self.origin(ws, "far.vsf"), "far.vsf",
                           "the RAM starts at $10000, beyond what /o can reach ($ffff)")

    def test_save_file_is_the_sample_after_a_load_address(self):
        # The monitor's save: the load address $0000, then $0000 to $ffff
        # inclusive; without the two bytes it is what bsave writes. VICE held
        # the sample as it was then, whose lattice ($0850, 880 bytes) held
        # the project's own tile numbers: every other byte is the earlier sample's
        # (tests/fixtures/earlier-sample), with the lattice in element codes.
        data = fixture(SAVE_FILE)
        self.assertEqual(data[:2], b"\0\0")
        self.assertEqual(data[2:], fixture(SNAPSHOTS[0][0])[0xD1:0xD1 + 0x10000])
        lattice = slice(0x850, 0x850 + 880)
        self.assertEqual(data[2:][:lattice.start] + data[2:][lattice.stop:],
                         self.sample[:lattice.start] + self.sample[lattice.stop:])
        ws = self.workspace()
        ws.write("cave.prg", data)
        self.assertRenders(ws, ["/o:2", "cave.prg"])
        ws.write("cave.bin", data[2:])
        self.assertRenders(ws, ["cave.bin"], "plain.bmp")

    def test_refusals_by_both_programs(self):
        x64sc = fixture("3.10-x64sc.vsf")
        mem = module_offset(x64sc, "C64MEM")
        last = modules(x64sc)[-1]
        renamed = bytearray(x64sc)
        renamed[mem:mem + 16] = b"C64MEMX".ljust(16, b"\0")
        cases = [
            ("a raw memory dump", self.sample, "not a VICE snapshot"),
            ("a monitor save file", fixture(SAVE_FILE), "not a VICE snapshot"),
            ("an empty file", b"", "not a VICE snapshot"),
            ("cut short in the header", x64sc[:30], "snapshot cut short in its header"),
            ("cut short in the version block", x64sc[:52],
             "snapshot cut short in its version block"),
            ("cut short in C64MEM", x64sc[:mem + 0x8000],
             'broken module chain: module "C64MEM" at $b7 gives a size of'),
            ("cut short in the last module", x64sc[:-1],
             'broken module chain: module "%s" at $%x' % (last[1], last[0])),
            ("cut short in a module header", x64sc[:last[0] + 10],
             "broken module chain: 10 bytes at $%x are too few for a module header" % last[0]),
            ("a chain whose sizes run past the end",
             with_module_size(x64sc, "MAINCPU", 0x7D + len(x64sc)),
             'broken module chain: module "MAINCPU" at $3a gives a size of'),
            ("a chain that steps into the middle of a module",
             with_module_size(x64sc, "MAINCPU", 0x7D + 1), "broken module chain"),
            ("another machine", x64sc[:21] + b"VIC20".ljust(16, b"\0") + x64sc[37:],
             'snapshot of a "VIC20", not of a C64 or C128'),
            ("a C128 without its memory module", x64sc[:21] + b"C128".ljust(16, b"\0") + x64sc[37:],
             "no C128MEM module in the snapshot"),
            ("a C64MEM too small", with_module_cut(x64sc, "C64MEM", 22 + 4 + 0xFFFF),
             'module "C64MEM" at $b7 is too small (65561 bytes) to hold 64 KiB of RAM'),
            ("no C64MEM", bytes(renamed), "no C64MEM module in the snapshot"),
        ]
        for what, data, reason in cases:
            with self.subTest(what):
                ws = self.workspace()
                ws.write("cave.vsf", data)
                origin = self.origin(ws, "cave.vsf")
                self.assertRefused(origin, "cave.vsf", reason)
                if not data.startswith(b"VICE Snapshot File\x1a"):
                    continue
                # quorvex refuses the same snapshot, with the same reason,
                # before any output file exists.
                said = origin.error_text[len("quorvex-origin: cave.vsf: "):-1]
                res = ws.run("cave.vsf", "cave.bmp")
                self.assertRun(res, opened_lines(ws.full_path("cave.vsf"), len(data)) +
                               SNAPSHOT_REFUSED % said, 1)
                self.assertEqual(ws.listing(), ["cave.vsf"])

    def test_refuses_a_missing_file_and_a_directory(self):
        ws = self.workspace()
        self.assertRefused(self.origin(ws, "missing.vsf"), "missing.vsf", "cannot open")
        ws.mkdir("folder.vsf")
        res = self.origin(ws, "folder.vsf")
        self.assertRefused(res, "folder.vsf", "")

    @native_only
    def test_refuses_anything_but_a_regular_file_at_once(self):
        # A FIFO without a writer would block an open that waits, and a
        # device would be read for ever: both are refused before any read
        # (a hang fails at the harness's run timeout).
        ws = self.workspace()
        os.mkfifo(ws.path("pipe.vsf"))
        for name in [ws.path("pipe.vsf"), "/dev/zero", "/dev/null"]:
            with self.subTest(name):
                if ON_NODE and name.endswith("pipe.vsf"):
                    self.skipTest("Emscripten's node files drop O_NONBLOCK: a FIFO's open waits")
                self.assertRefused(self.origin(ws, name), name, "not a regular file")

    def test_wrong_number_of_arguments(self):
        ws = self.workspace()
        ws.write("a.vsf", fixture("3.8-x64.vsf"))
        usage = "usage: quorvex-origin SNAPSHOT\nTry 'quorvex-origin --help' for more.\n"
        for args in ([], ["a.vsf", "a.vsf"], ["--"], ["--", "a.vsf", "a.vsf"]):
            with self.subTest(args=args):
                res = self.origin(ws, *args)
                self.assertEqual((res.stdout, res.error_text, res.status), ("", usage, 1))

    def test_help(self):
        # -h or --help first: the help on standard output, status 0, and no
        # file is read; after "--" the same text is a file's name.
        ws = self.workspace()
        ws.write("--help", fixture("3.8-x64.vsf"))
        for args in (["--help"], ["-h"], ["-h", "missing.vsf"]):
            with self.subTest(args=args):
                res = self.origin(ws, *args)
                self.assertEqual((res.error_text, res.status), ("", 0))
                lines = res.stdout.splitlines()
                self.assertEqual(lines[0], "usage: quorvex-origin SNAPSHOT")
                for needed in ("/o:", "-h, --help", "quorvex-origin(1)"):
                    self.assertIn(needed, res.stdout)
        self.assertOrigin(self.origin(ws, "--", "--help"), "/o:b1")

    def test_version(self):
        # --version first: the version, status 0, no file read; after "--"
        # it is a file's name.
        ws = self.workspace()
        ws.write("--version", fixture("3.8-x64.vsf"))
        for args in (["--version"], ["--version", "missing.vsf"]):
            with self.subTest(args=args):
                res = self.origin(ws, *args)
                self.assertEqual((res.stdout, res.error_text, res.status),
                                 ("quorvex-origin 0.4\n", "", 0))
        self.assertOrigin(self.origin(ws, "--", "--version"), "/o:b1")

    @native_only
    def test_a_stream_that_writes_to_the_snapshot_gets_nothing(self):
        # quorvex-origin s.vsf >> s.vsf: the snapshot is refused, on the
        # error stream, and keeps every byte; 2>> s.vsf: the switch is
        # printed, or the refusal of a compressed file is said nowhere.
        if ON_NODE:
            self.skipTest("node's program writes through Emscripten's own streams, which are "
                          "no file of the host's to compare")
        ws = self.workspace()
        plain = fixture("3.8-x64.vsf")
        packed = gzip.compress(plain)
        refusal = "quorvex-origin: s.vsf: is the program's standard output\n"
        rows = [
            ("s.vsf", plain, "stdout", (1, "", refusal)),
            ("s.vsf", plain, "stderr", (0, "/o:b1\n", None)),
            ("s.vsf", plain, "both", (1, "", None)),
            ("s.vsf.gz", packed, "stderr", (1, "", None)),
        ]
        for name, data, stream, expected in rows:
            with self.subTest(name=name, stream=stream):
                ws.write(name, data)
                with open(ws.path(name), "ab") as appended:
                    streams = {
                        "stdout": dict(stdout=appended),
                        "stderr": dict(stderr=appended),
                        "both": dict(stdout=appended, stderr=appended),
                    }[stream]
                    res = run_program(origin_exe_path(), [name], ws.dir, **streams)
                said = (res.status, res.stdout if stream == "stderr" else "",
                        res.error_text if stream == "stdout" else None)
                self.assertEqual(said, expected)
                self.assertTrue(ws.read(name) == data, "the snapshot changed")

    @native_only
    def test_unwritable_standard_output_fails(self):
        ws = self.workspace()
        ws.write("a.vsf", fixture("3.8-x64.vsf"))
        message = b"quorvex-origin: a.vsf: cannot write the switch to standard output\n"
        program = program_on_path(ws.dir, "origin", origin_exe_path())
        for redirect in (">/dev/full", ">&-"):
            with self.subTest(redirect=redirect):
                if ON_NODE and redirect == ">&-":
                    self.skipTest("node starts the program with /dev/null as its closed output")
                done = subprocess.run(["sh", "-c", '"$0" a.vsf ' + redirect, program],
                                      cwd=ws.dir, stdin=subprocess.DEVNULL,
                                      stderr=subprocess.PIPE, timeout=30)
                self.assertEqual((done.returncode, done.stderr), (1, message))


class SnapshotsWithNoSwitch(ViceTestCase):
    """quorvex itself reads a VICE snapshot's RAM when no /o switch is
    given, and refuses a snapshot it cannot read before any output file
    exists; an explicit /o reads the file raw."""

    def test_each_snapshot_renders_the_sample_with_no_switch(self):
        old = fixture("3.8-x64.vsf")
        old = old[:37] + old[37 + VERSION_BLOCK:]
        files = [(name, fixture(name), int(switch[3:], 16), machine)
                 for name, switch, machine in SNAPSHOTS]
        files.append(("3.8 without its version block", old, 0xB1 - VERSION_BLOCK, "C64"))
        # /b and /v do not turn the snapshot reading off.
        switches = [([], ""), (["/b:0"], "Parsed option /b with address $0000\n"),
                    (["-v:1"], "Parsed option /v 1 as the version\n")]
        for what, data, offset, machine in files:
            for args, echo in switches:
                with self.subTest(snapshot=what, switches=args):
                    ws = self.workspace()
                    ws.write("cave.vsf", data)
                    res = ws.run(*(args + ["cave.vsf", "cave.bmp"]))
                    self.assertRun(res, echo + opened_lines(ws.full_path("cave.vsf"), len(data)) +
                                   SNAPSHOT_READ % (machine, offset) + RAM_WINDOW + CREATING +
                                   SUCCESS, 0)
                    self.assertPicture(ws.read("cave.bmp"), self.picture)

    def test_an_explicit_origin_reads_the_file_raw(self):
        data = fixture("3.10-x64sc.vsf")
        ws = self.workspace()
        ws.write("cave.vsf", data)
        opened = opened_lines(ws.full_path("cave.vsf"), len(data))
        for switch, offset, picture in (("/o:0", 0, reference_bmp(data, layout())),
                                        ("-o:d1", 0xD1, self.picture)):
            with self.subTest(switch=switch):
                res = ws.run(switch, "cave.vsf", "cave.bmp")
                # Read raw from byte 0, the RAM's cave is off its place.
                self.assertRun(res, "Parsed option /o with offset $%x\n" % offset + opened +
                               mapping_line(0, len(data) - offset) + CREATING + SUCCESS, 0,
                               NO_CAVE_HINT if offset == 0 else "")
                self.assertPicture(ws.read("cave.bmp"), picture)

    def test_a_dump_without_the_whole_signature_is_read_raw(self):
        # The signature is 19 bytes; 18 of them, or $1B for the last, is a
        # plain dump that draws as one.
        for start in (b"VICE Snapshot File", b"VICE Snapshot File\x1b"):
            with self.subTest(start=start):
                data = start + self.sample[len(start):]
                ws = self.workspace()
                ws.write("cave.bin", data)
                res = ws.run("cave.bin", "cave.bmp")
                self.assertRun(res, opened_lines(ws.full_path("cave.bin"), len(data)) +
                               mapping_line(0, len(data)) + CREATING + SUCCESS, 0)
                self.assertPicture(ws.read("cave.bmp"), reference_bmp(data, layout()))

    def test_a_chain_that_runs_past_2_gib(self):
        # A padding module of 3 GiB after C64MEM (a hole in a sparse file)
        # puts the rest of the chain past 2 GiB, beyond one signed 32-bit
        # step of the file pointer: quorvex walks it to the end as
        # quorvex-origin does, and finds a size there that is one byte off.
        # Both read only the headers, never the 3 GiB.
        data = fixture("3.10-x64sc.vsf")
        mem = module_offset(data, "C64MEM")
        after = mem + struct.unpack_from("<I", data, mem + 18)[0]
        pad = 3 << 30
        cases = [("big.vsf", data[after:], None),
                 ("off.vsf", data[after:-1], "broken module chain: module")]
        for name, rest, reason in cases:
            with self.subTest(name):
                ws = self.workspace()
                with open(ws.path(name), "wb") as f:
                    f.write(data[:after] + b"PADDING".ljust(16, b"\0") + b"\1\0" +
                            struct.pack("<I", pad))
                    f.seek(pad - MODULE_HEADER, os.SEEK_CUR)
                    f.write(rest)
                info = os.stat(ws.path(name))
                if info.st_blocks * 512 > 1 << 20:
                    self.skipTest("this file system makes no sparse files")
                res = ws.run(name, "cave.bmp")
                opened = opened_lines(ws.full_path(name), info.st_size)
                head = opened + SNAPSHOT_READ % ("C64SC", 0xD1) + RAM_WINDOW + CREATING
                # A node build's view is a copy of the file, so it maps only
                # the part its window reaches: 3 GiB are no obstacle there
                # either.
                if reason is None:
                    self.assertRun(res, head + SUCCESS, 0)
                    self.assertPicture(ws.read("cave.bmp"), self.picture)
                if reason is None:
                    # quorvex-origin walks only the headers too, so a file
                    # larger than memory is no obstacle.
                    self.assertOrigin(self.origin(ws, name), "/o:d1")
                else:
                    origin = self.origin(ws, name)
                    self.assertRefused(origin, name, reason)
                    said = origin.error_text[len("quorvex-origin: %s: " % name):-1]
                    self.assertRegex(said, r" at \$[89a-f][0-9a-f]{7} ")  # past 2 GiB
                    self.assertRun(res, opened + SNAPSHOT_REFUSED % said, 1)
                    self.assertFalse(ws.exists("cave.bmp"))
                os.remove(ws.path(name))

    def test_an_explicit_origin_reads_a_refused_snapshot_raw(self):
        data = fixture("3.10-x64sc.vsf")[:0x8000]
        ws = self.workspace()
        ws.write("cave.vsf", data)
        res = ws.run("/o:0", "cave.vsf", "cave.bmp")
        self.assertRun(res, "Parsed option /o with offset $0\n" +
                       opened_lines(ws.full_path("cave.vsf"), len(data)) +
                       mapping_line(0, len(data)) + CREATING + SUCCESS, 0, NO_CAVE_HINT)
        self.assertPicture(ws.read("cave.bmp"), reference_bmp(data, layout()))


@native_only
class ShellRecipes(ViceTestCase):
    """The recipes run by the shell as the documents write them, with
    quorvex and quorvex-origin found on the PATH."""

    def setUp(self):
        super().setUp()
        self.bin = os.path.join(self._root, "bin")
        os.mkdir(self.bin)
        program_on_path(self.bin, "quorvex", exe_path())
        program_on_path(self.bin, "quorvex-origin", origin_exe_path())

    def shell(self, ws, script):
        env = dict(os.environ, PATH=self.bin + os.pathsep + os.environ.get("PATH", ""))
        return subprocess.run(["sh", "-c", script], cwd=ws.dir, env=env, stdin=subprocess.DEVNULL,
                              stdout=subprocess.PIPE, stderr=subprocess.PIPE, timeout=60)

    def test_documents_give_the_recipes_word_for_word(self):
        def read(*path):
            with open(os.path.join(ROOT, *path), encoding="utf-8") as f:
                return f.read()

        documents = {
            "README.md": read("README.md"),
            "doc/quorvex.1": groff_text(read("doc", "quorvex.1")),
            "doc/quorvex-origin.1": groff_text(read("doc", "quorvex-origin.1")),
        }
        every = ["README.md", "doc/quorvex.1"]
        origin = ["README.md", "doc/quorvex-origin.1"]
        cases = [(PLAIN_SNAPSHOT_RECIPE, every), (SNAPSHOT_RECIPE, every + origin[1:]),
                 (SAVE_RECIPE, every),
                 (BSAVE_RECIPE, every), (BATCH_RECIPE, every), (FAILED_RUNS_RECIPE, every),
                 (WINDOWS_RECIPE, every + origin[1:]), (SNAPSHOT_BATCH_RECIPE, origin[1:]),
                 (PART_RECIPE, ["doc/quorvex.1"])]
        for recipe, names in cases:
            for name in names:
                with self.subTest(recipe=recipe, document=name):
                    self.assertTrue(words(recipe) in words(documents[name]), name + " lacks it")

    def test_snapshot_recipes(self):
        for name, _, _ in SNAPSHOTS:
            for recipe in (PLAIN_SNAPSHOT_RECIPE, SNAPSHOT_RECIPE):
                with self.subTest(snapshot=name, recipe=recipe):
                    ws = self.workspace()
                    ws.write("cave.vsf", fixture(name))
                    done = self.shell(ws, recipe)
                    self.assertEqual((done.returncode, done.stderr), (0, b""))
                    self.assertTrue(done.stdout.endswith(SUCCESS.encode()), done.stdout)
                    self.assertPicture(ws.read("cave.bmp"), self.picture)

    def test_snapshot_recipe_stops_at_a_refused_file(self):
        # The && stops at quorvex-origin's refusal: quorvex never runs.
        ws = self.workspace()
        ws.write("cave.vsf", fixture("3.8-x64.vsf")[:-1])
        done = self.shell(ws, SNAPSHOT_RECIPE)
        self.assertEqual(done.returncode, 1)
        self.assertEqual(done.stdout, b"")
        self.assertRegex(done.stderr.decode(), r"\Aquorvex-origin: cave\.vsf: [^\n]+\n\Z")
        self.assertFalse(ws.exists("cave.bmp"))

    def test_save_and_bsave_recipes(self):
        ws = self.workspace()
        ws.write("cave.prg", fixture(SAVE_FILE))
        ws.write("cave.bin", self.sample)  # what bsave writes (see fixtures/MANIFEST.md)
        for recipe in (SAVE_RECIPE, BSAVE_RECIPE):
            with self.subTest(recipe=recipe):
                if ws.exists("cave.bmp"):
                    os.remove(ws.path("cave.bmp"))
                done = self.shell(ws, recipe)
                self.assertEqual((done.returncode, done.stderr), (0, b""))
                self.assertPicture(ws.read("cave.bmp"), self.picture)

    def test_part_save_recipe(self):
        # save "part.prg" 0 0800 4dc2: the load address $0800, then $0800 to
        # $4dc2 inclusive, as the full save file has them.
        full = fixture(SAVE_FILE)
        ws = self.workspace()
        ws.write("part.prg", b"\x00\x08" + full[2 + 0x0800:2 + 0x4DC3])
        done = self.shell(ws, PART_RECIPE)
        self.assertEqual((done.returncode, done.stderr), (0, b""))
        self.assertPicture(ws.read("cave.bmp"), self.picture)

    def test_batch_recipe(self):
        ws = self.workspace()
        good = ["one.bin", "two words.bin", "three.bin", "four.bin"]
        for name in good:
            ws.write(os.path.join("dumps", name), self.sample)
        ws.write(os.path.join("dumps", "empty.bin"), b"")
        ws.write(os.path.join("dumps", "note.txt"), b"not a dump")
        # Too long for a dump: its file error ends the open line, and the
        # log has no line that starts with "!".
        with open(ws.path(os.path.join("dumps", "huge.bin")), "wb") as f:
            f.truncate(1 << 32)
        done = self.shell(ws, BATCH_RECIPE)
        # xargs ends with 123 when a run failed; nothing else is printed.
        self.assertEqual((done.returncode, done.stdout, done.stderr), (123, b"", b""))
        for name in good:
            stem = os.path.join("dumps", name[:-4])
            with self.subTest(dump=name):
                self.assertPicture(ws.read(stem + ".bmp"), self.picture)
                log = ws.read(stem + ".log").decode("latin-1")
                self.assertIn('"%s"' % ws.full_path(os.path.join("dumps", name)), log)
                self.assertTrue(log.endswith(SUCCESS), log)
        self.assertFalse(ws.exists(os.path.join("dumps", "empty.bmp")))
        self.assertIn(EMPTY_INPUT, ws.read(os.path.join("dumps", "empty.log")).decode())
        self.assertFalse(ws.exists(os.path.join("dumps", "note.log")))
        self.assertFalse(ws.exists(os.path.join("dumps", "huge.bmp")))
        listed = self.shell(ws, FAILED_RUNS_RECIPE)
        self.assertEqual(listed.returncode, 0)
        self.assertEqual(sorted(listed.stdout.split()), [b"dumps/empty.log", b"dumps/huge.log"])


    def test_snapshot_batch_recipe(self):
        ws = self.workspace()
        good = {"x64sc.vsf": fixture("3.10-x64sc.vsf"), "x64 copy.vsf": fixture("3.8-x64.vsf"),
                "again.vsf": fixture("3.10-x64sc.vsf")}
        for name, data in good.items():
            ws.write(os.path.join("dumps", name), data)
        ws.write(os.path.join("dumps", "raw.vsf"), self.sample)
        done = self.shell(ws, SNAPSHOT_BATCH_RECIPE)
        self.assertEqual((done.returncode, done.stdout), (123, b""))
        self.assertRegex(done.stderr.decode(),
                         r"\Aquorvex-origin: dumps/raw\.vsf: not a VICE snapshot[^\n]*\n\Z")
        for name in good:
            with self.subTest(snapshot=name):
                stem = os.path.join("dumps", name[:-4])
                self.assertPicture(ws.read(stem + ".bmp"), self.picture)
                self.assertTrue(ws.read(stem + ".log").decode().endswith(SUCCESS))
        self.assertFalse(ws.exists(os.path.join("dumps", "raw.bmp")))
        self.assertFalse(ws.exists(os.path.join("dumps", "raw.log")))


@unittest.skipUnless(IS_WINDOWS and emulator_prefix(), "the Windows build under Wine")
class WindowsRecipe(ViceTestCase):
    """The Windows console's recipe, run by Wine's cmd with both programs in
    the working directory."""

    def test_for_recipe(self):
        for name, _, _ in SNAPSHOTS:
            with self.subTest(snapshot=name):
                ws = self.workspace()
                ws.write("cave.vsf", fixture(name))
                for exe, target in ((exe_path(), "quorvex.exe"),
                                    (origin_exe_path(), "quorvex-origin.exe")):
                    shutil.copyfile(exe, ws.path(target))
                    os.chmod(ws.path(target), stat.S_IRWXU)
                done = subprocess.run(emulator_prefix() + ["cmd", "/c", WINDOWS_RECIPE],
                                      cwd=ws.dir, stdin=subprocess.DEVNULL,
                                      stdout=subprocess.PIPE, stderr=subprocess.PIPE, timeout=60)
                self.assertEqual(done.returncode, 0, done.stdout)
                self.assertIn(SUCCESS.encode().replace(b"\n", b"\r\n"), done.stdout)
                self.assertPicture(ws.read("cave.bmp"), self.picture)


if __name__ == "__main__":
    unittest.main()
