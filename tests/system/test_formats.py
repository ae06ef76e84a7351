"""Every file a fan has: quorvex reads snapshots by their content, with no
switch, also compressed or wrapped.

tests/fixtures/fan/ holds files that other emulators (and VICE's own
compression) wrote with samples/sample.bin in the emulated RAM (see its
MANIFEST.md): TheC64's gzip of an x64sc snapshot (.vsz), an x128 snapshot
taken in C64 mode and a Frodo 4 snapshot, both gzipped. With the VICE files
of tests/fixtures/vice/, each must give the sample's picture with no switch,
one report line naming what was read, and nothing on the error stream.
Then one table of made cases per format, built here from those files: each
container inside gzip and rzip, RetroArch's blocks, and the files that must
be refused, with one "!" line, status 1 and no output file; the gzip bomb,
refused in bounded time and memory; the window of a snapshot's RAM; and the
hint at the other game version.
"""

import functools
import gzip
import os
import random
import shutil
import struct
import subprocess
import tempfile
import time
import unittest

from quorvex_e2e import (COLOUR_FAIL, CREATING, EXCAVE_FAIL, NO_CAVE_HINT, ON_NODE, ROOT, RUN_TIMEOUT,
                         SUCCESS, DumpTestCase, emulator_prefix, exe_path, layout,
                         mapping_line, opened_lines, posix_only, program_command,
                         program_environment, reference_bmp, sample_bytes,
                         earlier_sample_bytes)

FAN = os.path.join(ROOT, "tests", "fixtures", "fan")
VICE = os.path.join(ROOT, "tests", "fixtures", "vice")

RAM_WINDOW = mapping_line(0, 0x10000)
TIME = "/usr/bin/time"  # GNU time, for the bomb's peak memory (Debian's package time)
HINT_V2 = "quorvex: hint: this looks like a BoulderDash 2 dump; try /v:2\n"
HINT_V1 = "quorvex: hint: this looks like a BoulderDash 1 dump; try /v:1\n"


def read(*path):
    with open(os.path.join(*path), "rb") as f:
        return f.read()


def unpacked(*path):
    return gzip.decompress(read(*path))


X64SC = unpacked(VICE, "3.10-x64sc.vsf.gz")  # RAM at $d1
X128 = unpacked(FAN, "x128_c64mode.vsf.gz")  # bank 0 at $c0
FRODO = unpacked(FAN, "frodo4_sc.snap.gz")  # RAM at $112


def packed(data):
    """gzip as the fixtures are: no name, no time."""
    return gzip.compress(data, 9, mtime=0)


MADE_FILE = ("QUORVEX_MADE_FILE", "tests", "support", "quorvex_made_file")


def made_file_program():
    """The helper a variable names, else the default build tree's: a file,
    which a build for node (a .js file) runs through the emulator."""
    variable, *default = MADE_FILE
    path = os.path.abspath(os.environ.get(variable) or os.path.join(ROOT, "build", "dev",
                                                                    *default))
    if not os.path.isfile(path):
        raise AssertionError("%s names no file: %r" % (variable, path))
    return path


@functools.lru_cache(maxsize=None)
def made_file(*words):
    """A file of the unit tests' maker (tests/support/MadeFiles), written by
    its helper quorvex_made_file, run the way the program under test is run:
    each bytes word is handed over as a file, each str word as it is."""
    helper = made_file_program()
    with tempfile.TemporaryDirectory() as folder:
        args = ["made"]
        for number, word in enumerate(words):
            if isinstance(word, bytes):
                name = "part%d" % number
                with open(os.path.join(folder, name), "wb") as f:
                    f.write(word)
                word = name
            args.append(word)
        completed = subprocess.run(emulator_prefix() + [helper] + args, cwd=folder,
                                   stdin=subprocess.DEVNULL, stdout=subprocess.PIPE,
                                   stderr=subprocess.PIPE, timeout=RUN_TIMEOUT,
                                   env=program_environment())
        if completed.returncode != 0 or completed.stderr:
            raise AssertionError("%s %s: status %d, errors %r" % (
                helper, words[0], completed.returncode, completed.stderr))
        with open(os.path.join(folder, "made"), "rb") as f:
            return f.read()


def rzip(data, chunk=131072):
    """RetroArch's rzip: the header, then chunks of zlib streams."""
    return made_file("rzip", str(chunk), data)


def rastate(blocks, end=True):
    """RetroArch's container: blocks of an id, a length and data padded to 8."""
    words = ["rastate"] + ([] if end else ["no-end"])
    for ident, data in blocks:
        words += [ident.decode("ascii"), data]
    return made_file(*words)


def bomb():
    """The x64sc snapshot, then a module that says 4 GiB - 1 bytes and holds
    zeros, gzipped in a moment by the made files' helper: the reader must
    refuse the stream long before its end."""
    head = X64SC + b"BOMB".ljust(16, b"\0") + b"\1\0" + struct.pack("<I", 0xFFFFFFFF)
    return made_file("gzip-zeros", str(0xFFFFFFFF - 22), head)


def vice_line(name, machine, offset, size=None):
    bank = " bank 0" if machine == "C128" else ""
    line = "Reading %s (%s): RAM%s at offset $%x" % (name, machine, bank, offset)
    return line + (" of %d unpacked bytes\n" % size if size is not None else "\n")


def refusal(name, reason):
    """A file that begins like a format but cannot be read; the line says
    how to read it as a raw dump instead."""
    return "!Input file is a %s that cannot be read: %s (/o:0 reads it as a raw dump)!\n" % (
        name, reason)


class FormatTestCase(DumpTestCase):
    """The earlier sample, which the fans' and VICE's files hold
    (tests/fixtures/earlier-sample), is the dump, and its picture the one
    every file must give."""

    DUMP = earlier_sample_bytes()

    def setUp(self):
        super().setUp()
        self.picture = self.reference_picture()

    def assertRenders(self, data, line, name="cave.vsf", args=()):
        """With no switch (or args), the report with the file's line and the
        RAM's window, the sample's picture and an empty error stream."""
        ws = self.workspace()
        ws.write(name, data)
        res = ws.run(*(list(args) + [name, "cave.bmp"]))
        self.assertRun(res, opened_lines(ws.full_path(name), len(data)) + line + RAM_WINDOW +
                       CREATING + SUCCESS, 0)
        self.assertPicture(ws.read("cave.bmp"), self.picture)

    def assertRefused(self, data, line, name="cave.vsf"):
        """The open lines and one "!" line, status 1, and no output file."""
        ws = self.workspace()
        ws.write(name, data)
        res = ws.run(name, "cave.bmp")
        self.assertRun(res, opened_lines(ws.full_path(name), len(data)) + line, 1)
        self.assertEqual(ws.listing(), [name])


class FilesFansHave(FormatTestCase):

    def test_every_fixture_renders_the_sample_with_no_switch(self):
        cases = [
            ((FAN, "x64sc.vsz"), vice_line("gzip-compressed VICE snapshot", "C64SC", 0xD1, 193261)),
            ((FAN, "x128_c64mode.vsf.gz"),
             vice_line("gzip-compressed VICE snapshot", "C128", 0xC0, 426986)),
            ((FAN, "frodo4_sc.snap.gz"),
             "Reading gzip-compressed Frodo snapshot: RAM at offset $112 of 69300 unpacked "
             "bytes\n"),
            ((VICE, "3.10-x64sc.vsf.gz"),
             vice_line("gzip-compressed VICE snapshot", "C64SC", 0xD1, 193261)),
            ((VICE, "3.8-x64.vsf.gz"),
             vice_line("gzip-compressed VICE snapshot", "C64", 0xB1, 230327)),
            ((VICE, "2.4-x64.vsf.gz"),
             vice_line("gzip-compressed VICE snapshot", "C64", 0x84, 69948)),
            ((VICE, "3.10-x64sc-save.prg.gz"),
             "Reading gzip-compressed program file (load address $0000): RAM at offset $2 of "
             "65538 unpacked bytes\n"),
        ]
        for path, line in cases:
            with self.subTest(path[1]):
                self.assertRenders(read(*path), line, name=path[1])

    def test_the_unpacked_fan_files_render_too(self):
        self.assertRenders(X128, vice_line("VICE snapshot", "C128", 0xC0), "x128.vsf")
        self.assertRenders(FRODO, "Reading Frodo snapshot: RAM at offset $112\n", "frodo.snap")

    def test_the_bundled_compressed_sample(self):
        # VICE's snapshot of the fixtures with the current sample as its RAM,
        # every other byte as VICE wrote it.
        data = read(ROOT, "samples", "sample.vsf.gz")
        snapshot = gzip.decompress(data)
        sample = sample_bytes()
        self.assertEqual(snapshot[0xD1:0xD1 + 0x10000], sample)
        self.assertEqual(snapshot[:0xD1] + snapshot[0xD1 + 0x10000:],
                         X64SC[:0xD1] + X64SC[0xD1 + 0x10000:])
        self.picture = reference_bmp(sample, layout())
        self.assertRenders(data, vice_line("gzip-compressed VICE snapshot", "C64SC", 0xD1,
                                           len(X64SC)), "sample.vsf.gz")

    def test_an_explicit_origin_reads_a_compressed_file_raw(self):
        data = read(FAN, "x64sc.vsz")
        for switch in ("/o:0", "-o:0"):
            with self.subTest(switch):
                ws = self.workspace()
                ws.write("cave.vsz", data)
                res = ws.run(switch, "cave.vsz", "cave.bmp")
                self.assertRun(res, "Parsed option /o with offset $0\n" +
                               opened_lines(ws.full_path("cave.vsz"), len(data)) +
                               mapping_line(0, len(data)) + COLOUR_FAIL, 1)
                self.assertEqual(ws.listing(), ["cave.vsz"])


class MadeCases(FormatTestCase):
    """One table per format, made from the real files."""

    def test_vice_snapshots(self):
        size = len(X64SC)
        gz = packed(X64SC)
        good = [
            ("gzip", gz, vice_line("gzip-compressed VICE snapshot", "C64SC", 0xD1, size)),
            ("two gzip members", packed(X64SC[:5000]) + packed(X64SC[5000:]),
             vice_line("gzip-compressed VICE snapshot", "C64SC", 0xD1, size)),
            ("rzip (the core's data alone)", rzip(X64SC),
             vice_line("rzip-compressed VICE snapshot", "C64SC", 0xD1, size)),
            ("x128 in rzip chunks of 64 KiB", rzip(X128, 65536),
             vice_line("rzip-compressed VICE snapshot", "C128", 0xC0, len(X128))),
        ]
        for what, data, line in good:
            with self.subTest(what):
                self.assertRenders(data, line)
        bad_crc = bytearray(gz)
        bad_crc[-8] ^= 0xFF
        refused = [
            ("a cut gzip stream", gz[:len(gz) // 2],
             refusal("gzip-compressed VICE snapshot", "cut short")),
            ("a bad checksum", bytes(bad_crc),
             refusal("gzip-compressed VICE snapshot",
                     "bad compressed data (incorrect data check)")),
            ("gzip of a cut snapshot", packed(X64SC[:0x8000]),
             refusal("gzip-compressed VICE snapshot",
                     'broken module chain: module "C64MEM" at $b7 gives a size of 65577 bytes, '
                     "past the end of the file")),
            ("the gzip signature and garbage", b"\x1f\x8b" + bytes(40),
             refusal("gzip-compressed file", "bad compressed data (unknown compression method)")),
        ]
        for what, data, line in refused:
            with self.subTest(what):
                self.assertRefused(data, line)

    def test_retroarch_states(self):
        state = rastate([(b"MEM ", X64SC)])
        replay = rastate([(b"RPLY", bytes(range(256)) * 3 + b"\1"), (b"MEM ", X64SC),
                          (b"ACHV", b"achievements")])
        # RPLY's 769 bytes, padded to 776.
        replay_ram = 8 + 8 + 776 + 8 + 0xD1
        good = [
            ("the container", state, vice_line("RetroArch state", "C64SC", 16 + 0xD1)),
            ("RPLY before MEM, ACHV after", replay,
             vice_line("RetroArch state", "C64SC", replay_ram)),
            ("the core's data padded with zeros", rastate([(b"MEM ", X64SC + bytes(3000))]),
             vice_line("RetroArch state", "C64SC", 16 + 0xD1)),
            ("in rzip", rzip(state), vice_line("rzip-compressed RetroArch state", "C64SC",
                                               16 + 0xD1, len(state))),
            ("with RPLY and ACHV, in rzip chunks of 4 KiB", rzip(replay, 4096),
             vice_line("rzip-compressed RetroArch state", "C64SC", replay_ram, len(replay))),
            ("in gzip", packed(state),
             vice_line("gzip-compressed RetroArch state", "C64SC", 16 + 0xD1, len(state))),
        ]
        for what, data, line in good:
            with self.subTest(what):
                self.assertRenders(data, line, name="cave.state")
        packed_state = rzip(state)
        bad_adler = bytearray(packed_state)
        bad_adler[-1] ^= 0xFF
        refused = [
            ("no MEM block", rastate([(b"RPLY", b"replay"), (b"ACHV", b"x")]),
             refusal("RetroArch state", "no MEM block (the core's data)")),
            ("no MEM block, in rzip", rzip(rastate([(b"ACHV", b"x")])),
             refusal("rzip-compressed RetroArch state", "no MEM block (the core's data)")),
            ("cut inside MEM", state[:40000],
             refusal("RetroArch state",
                     'cut short: block "MEM " at $8 gives a length of %d bytes' % len(X64SC))),
            ("a cut rzip stream", packed_state[:len(packed_state) // 2],
             refusal("rzip-compressed RetroArch state", "cut short")),
            ("a bad rzip checksum", bytes(bad_adler),
             refusal("rzip-compressed RetroArch state",
                     "bad compressed data (incorrect data check)")),
        ]
        for what, data, line in refused:
            with self.subTest(what):
                self.assertRefused(data, line, name="cave.state")

    def test_frodo_snapshots(self):
        good = [
            ("the snapshot", FRODO, "Reading Frodo snapshot: RAM at offset $112\n"),
            ("in rzip", rzip(FRODO),
             "Reading rzip-compressed Frodo snapshot: RAM at offset $112 of %d unpacked bytes\n"
             % len(FRODO)),
        ]
        for what, data, line in good:
            with self.subTest(what):
                self.assertRenders(data, line, name="cave.snap")
        refused = [
            ("cut short in its RAM", FRODO[:274 + 0x8000],
             refusal("Frodo snapshot", "cut short in its RAM")),
            ("cut short in its header", FRODO[:200], refusal("Frodo snapshot",
                                                             "cut short in its header")),
            ("gzip of one cut short", packed(FRODO[:274 + 0x10000 + 10]),
             refusal("gzip-compressed Frodo snapshot", "cut short in its colour RAM")),
        ]
        for what, data, line in refused:
            with self.subTest(what):
                self.assertRefused(data, line, name="cave.snap")

    def test_compressed_raw_dump_is_the_dump(self):
        data = packed(self.DUMP)
        self.assertRenders(data, "Reading gzip-compressed memory dump: RAM at offset $0 of 65536 "
                           "unpacked bytes\n", "cave.bin.gz")

    def test_whole_memory_program_file(self):
        # Compressed, 2 + 64 KiB that load at $0000 are the monitor's save of
        # the whole memory. Any other load address or length is a dump from
        # byte 0; and a program file read in place is a raw dump as ever.
        program = b"\x00\x00" + self.DUMP
        rows = [
            (packed(b"\x01\x08" + self.DUMP), "gzip-compressed memory dump", 0, 0x10002),
            (packed(program + b"\x00"), "gzip-compressed memory dump", 0, 0x10003),
            (program, None, 0, 0x10002),
        ]
        for data, name, offset, size in rows:
            with self.subTest(name=name, size=size):
                ws = self.workspace()
                ws.write("cave.prg", data)
                res = ws.run("cave.prg", "cave.bmp")
                line = ("Reading %s: RAM at offset $%x of %d unpacked bytes\n" % (name, offset, size)
                        if name else "")
                # Read from byte 0, the cave lies two bytes off its place.
                self.assertRun(res, opened_lines(ws.full_path("cave.prg"), len(data)) + line +
                               mapping_line(0, size) + CREATING + SUCCESS, 0, NO_CAVE_HINT)

    def test_padding_after_the_bytes(self):
        # gzip itself reads zero bytes after its last member as padding; an
        # emulator core pads its snapshot to the size it reserved, which a
        # front end may save alone, uncompressed, as well as compressed or
        # in its container.
        gz_padded = packed(X64SC) + bytes(512)
        gzip_program = shutil.which("gzip")
        if gzip_program:
            self.assertEqual(subprocess.run([gzip_program, "-t"], input=gz_padded).returncode, 0)
        rows = [
            (".vsf.gz and 512 zero bytes", gz_padded,
             vice_line("gzip-compressed VICE snapshot", "C64SC", 0xD1, len(X64SC))),
            ("the core's snapshot and zeros, uncompressed", X64SC + bytes(3000),
             vice_line("VICE snapshot", "C64SC", 0xD1)),
        ]
        for what, data, line in rows:
            with self.subTest(what):
                self.assertRenders(data, line)
        self.assertRefused(packed(X64SC) + bytes(512) + b"x",
                           refusal("gzip-compressed VICE snapshot",
                                   "bad compressed data (other bytes after the end of the "
                                   "compressed stream)"))

    def test_a_raw_dump_that_begins_like_a_format(self):
        # A dump saved from $0000 begins with the processor port's direction
        # register ($2F); one that begins like a format anyway is read as
        # that format, and its refusal says how to read it as a dump.
        for what, start, name in (
                ("gzip's two bytes", b"\x1f\x8b", "gzip-compressed file"),
                ("a VICE snapshot's signature", b"VICE Snapshot File\x1a", "VICE snapshot")):
            with self.subTest(what):
                dump = start + self.DUMP[len(start):]
                ws = self.workspace()
                ws.write("cave.bin", dump)
                res = ws.run("cave.bin", "cave.bmp")
                head = opened_lines(ws.full_path("cave.bin"), len(dump))
                self.assertEqual((res.status, res.stderr), (1, b""))
                self.assertTrue(res.stdout.startswith(head), res.stdout)
                line = res.stdout[len(head):]
                self.assertTrue(line.startswith("!Input file is a %s that cannot be read: " % name)
                                and line.endswith(" (/o:0 reads it as a raw dump)!\n") and
                                line.count("\n") == 1, line)
                self.assertEqual(ws.listing(), ["cave.bin"])
                res = ws.run("/o:0", "cave.bin", "cave.bmp")
                self.assertRun(res, "Parsed option /o with offset $0\n" + head +
                               mapping_line(0, len(dump)) + CREATING + SUCCESS, 0)
                self.assertPicture(ws.read("cave.bmp"), self.picture)

    def test_bomb_is_refused_in_bounded_time_and_memory(self):
        data = bomb()
        self.assertLess(len(data), 8 << 20)
        ws = self.workspace()
        ws.write("bomb.vsf.gz", data)
        expected = (opened_lines(ws.full_path("bomb.vsf.gz"), len(data)) +
                    refusal("gzip-compressed VICE snapshot", "unpacks to more than 64 MiB"))
        started = time.monotonic()
        process = subprocess.Popen(program_command(exe_path(), ["bomb.vsf.gz", "cave.bmp"]),
                                   cwd=ws.dir, stdin=subprocess.DEVNULL, stdout=subprocess.PIPE,
                                   stderr=subprocess.PIPE, env=program_environment())
        stdout, stderr = process.communicate(timeout=60)
        took = time.monotonic() - started
        self.assertEqual((stdout.decode("latin-1").replace("\r\n", "\n"), stderr,
                          process.returncode), (expected, b"", 1))
        self.assertEqual(ws.listing(), ["bomb.vsf.gz"])
        # Under an emulator (Wine, QEMU, node) its start alone may take
        # seconds; the bound is the program's own time natively.
        self.assertLess(took, 3 if not emulator_prefix() else 30)
        if not emulator_prefix() and os.access(TIME, os.X_OK):
            # The peak resident memory (kilobytes), as GNU time measures its
            # child: a child of this process would count the memory this
            # Python had when it forked.
            done = subprocess.run([TIME, "-f", "%M", exe_path(), "bomb.vsf.gz", "cave.bmp"],
                                  cwd=ws.dir, stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                                  stderr=subprocess.PIPE, env=program_environment(), timeout=60)
            peak = int(done.stderr.decode().split()[-1])
            # A sanitizer's runtime (its shadow memory and the allocator's
            # quarantine) adds its own pages to the program's 16 MiB.
            bound = 16 * 1024 if not os.environ.get("ASAN_OPTIONS") else 32 * 1024
            self.assertLessEqual(peak, bound)


class LongChain(FormatTestCase):
    """A snapshot of 63 MB whose chain holds 2.9 million empty modules
    before the memory: walked in the file as it is, it costs no more than
    the same file gzip-compressed, which unpacks every byte; a large file is
    refused as quickly as a small one."""

    MODULES = 2900000

    def timed(self, ws, name):
        started = time.monotonic()
        res = ws.run(name, "cave.bmp", timeout=120)
        return time.monotonic() - started, res

    def test_a_long_chain_costs_no_more_than_compressed(self):
        empty = b"EMPTY".ljust(16, b"\0") + b"\0\0" + struct.pack("<I", 22)
        data = X64SC[:0x3A] + empty * self.MODULES + X64SC[0x3A:]
        self.assertGreater(len(data), 63000000)
        ram = 0xD1 + 22 * self.MODULES
        ws = self.workspace()
        ws.write("long.vsf", data)
        ws.write("long.vsf.gz", gzip.compress(data, 1))
        rows = [
            ("long.vsf", vice_line("VICE snapshot", "C64SC", ram)),
            ("long.vsf.gz", vice_line("gzip-compressed VICE snapshot", "C64SC", ram, len(data))),
        ]
        took = {}
        for name, line in rows:
            took[name], res = self.timed(ws, name)
            self.assertRun(res, opened_lines(ws.full_path(name), os.path.getsize(ws.path(name))) +
                           line + RAM_WINDOW + CREATING + SUCCESS, 0)
            self.assertPicture(ws.read("cave.bmp"), self.picture)
        if os.environ.get("ASAN_OPTIONS"):
            # A sanitizer's instrumented walk against an uninstrumented zlib
            # says nothing of what either costs the program.
            return
        # One more run each, in the other order: the faster of two.
        for name, _ in reversed(rows):
            took[name] = min(took[name], self.timed(ws, name)[0])
        self.assertLessEqual(took["long.vsf"], took["long.vsf.gz"], took)
        # Cut short at its end, it is refused in about the time it is read.
        ws.write("cut.vsf", data[:-1])
        cut, res = self.timed(ws, "cut.vsf")
        self.assertEqual(res.status, 1)
        self.assertLessEqual(cut, 2 * took["long.vsf"] + 0.5, cut)


class SnapshotWindow(FormatTestCase):
    """A snapshot's window ends with its RAM, whatever follows it."""

    def test_blocks_past_the_ram_are_refused(self):
        # /x:f800 puts the expanded cave's last bytes past $ffff.
        for what, data, line in (
                ("a snapshot", X64SC, vice_line("VICE snapshot", "C64SC", 0xD1)),
                ("a compressed one", packed(X64SC),
                 vice_line("gzip-compressed VICE snapshot", "C64SC", 0xD1, len(X64SC)))):
            with self.subTest(what):
                ws = self.workspace()
                ws.write("cave.vsf", data)
                res = ws.run("/x:f800", "cave.vsf", "cave.bmp")
                self.assertRun(res, "Parsed option /x with address $f800\n" +
                               opened_lines(ws.full_path("cave.vsf"), len(data)) + line +
                               RAM_WINDOW + EXCAVE_FAIL, 1)
                self.assertEqual(ws.listing(), ["cave.vsf"])

    def test_base_address_moves_the_window(self):
        ws = self.workspace()
        ws.write("cave.vsf", X64SC)
        res = ws.run("/b:0800", "cave.vsf", "cave.bmp")
        self.assertRun(res, "Parsed option /b with address $0800\n" +
                       opened_lines(ws.full_path("cave.vsf"), len(X64SC)) +
                       vice_line("VICE snapshot", "C64SC", 0xD1) + mapping_line(0x800, 0x10800) +
                       CREATING + SUCCESS, 0, NO_CAVE_HINT)
        self.assertPicture(ws.read("cave.bmp"), reference_bmp(self.DUMP, layout(base=0x800)))


class VersionHint(FormatTestCase):
    """A hint on the error stream, after the report, when the cave drawn
    shows no frame and the other version's does; the report and the status
    stay as they are."""

    def version_2_dump(self):
        # The sample's cave where the second game keeps it, and where the
        # first keeps it, memory filled with one value.
        dump = bytearray(self.DUMP)
        dump[0x1003:0x1003 + 3520] = self.DUMP[0x4003:0x4003 + 3520]
        dump[0x4003:0x4003 + 3520] = bytes([0x20]) * 3520
        dump[0x24FA:0x24FD] = self.DUMP[0x2413:0x2416]
        return bytes(dump)

    def run_hinted(self, data, args, name="cave.bin"):
        ws = self.workspace()
        ws.write(name, data)
        return ws, ws.run(*(list(args) + [name, "cave.bmp"]))

    def test_hints(self):
        v2 = self.version_2_dump()
        v2_echo = "Parsed option /v 2 as the version\nRe-tooling for BoulderDash 2.\n"
        cases = [
            ("a second-game dump read as the first's", v2, [], "", HINT_V2),
            ("it read as the second's", v2, ["/v:2"], v2_echo, ""),
            ("the sample read as the second game's", self.DUMP, ["/v:2"], v2_echo, HINT_V1),
            ("the sample", self.DUMP, [], "", ""),
            ("/x given", v2, ["/x:4003"], "Parsed option /x with address $4003\n", ""),
            ("/x given with /v:2", self.DUMP, ["/v:2", "/x:1003"],
             v2_echo + "Parsed option /x with address $1003\n", ""),
            ("a compressed second-game dump", packed(v2), [], "", HINT_V2),
        ]
        for what, data, args, echo, hint in cases:
            with self.subTest(what):
                ws, res = self.run_hinted(data, args)
                compressed = data[:2] == b"\x1f\x8b"
                line = ("Reading gzip-compressed memory dump: RAM at offset $0 of 65536 unpacked "
                        "bytes\n" if compressed else "")
                self.assertEqual(res.stdout, echo + opened_lines(ws.full_path("cave.bin"),
                                                                 len(data)) +
                                 line + mapping_line(0, 0x10000) + CREATING + SUCCESS)
                self.assertEqual(res.error_text, hint)
                self.assertEqual(res.status, 0)

    def test_a_file_that_looks_like_no_cave(self):
        # Neither version's cave shows a frame, and the file's first bytes
        # say what it is: a hint after the report; the picture, the report
        # and the status are the plain run's.
        png = b"\x89PNG\r\n\x1a\n" + random.Random(3).randbytes(70000)
        text = b"".join(b"line %d of a long text file, nothing like a dump\n" % i
                        for i in range(2800))
        zip_file = b"PK\x03\x04" + random.Random(5).randbytes(66000)
        prefix = "quorvex: hint: this does not look like a BoulderDash dump ("
        cases = [
            ("a PNG picture", png, [], prefix + "it looks like a PNG picture)\n"),
            ("text", text, [], prefix + "it looks like text)\n"),
            ("a zip archive", zip_file, ["/o:0"], prefix + "it looks like a zip archive)\n"),
            # Anything else, and the RAM of a compressed file, which is no
            # file of such a kind.
            ("text, compressed", packed(text[:0x10000]), [],
             prefix + "no cave frame at either version's address)\n"),
            ("noise", random.Random(7).randbytes(0x10000), [],
             prefix + "no cave frame at either version's address)\n"),
        ]
        for what, data, args, hint in cases:
            with self.subTest(what):
                ws, res = self.run_hinted(data, args)
                self.assertEqual((res.status, res.error_text), (0, hint))
                self.assertTrue(res.stdout.endswith(CREATING + SUCCESS), res.stdout)
                if data[:2] != b"\x1f\x8b":
                    self.assertPicture(ws.read("cave.bmp"), reference_bmp(data, layout()))

    def test_no_hint_for_a_refused_run(self):
        ws, res = self.run_hinted(self.version_2_dump()[:0x3000], [])
        self.assertEqual(res.error_text, "")
        self.assertEqual(res.status, 1)

    @posix_only
    @unittest.skipIf(ON_NODE, "a node build cannot tell which file its error stream writes to")
    def test_no_hint_into_a_file_of_the_run(self):
        # Standard error appended to the dump itself: the hint would change
        # the dump, so it is not written; the run goes on as ever.
        v2 = self.version_2_dump()
        ws = self.workspace()
        ws.write("cave.bin", v2)
        with open(ws.path("cave.bin"), "ab") as error:
            res = ws.run("cave.bin", "cave.bmp", stderr=error)
        self.assertEqual(res.status, 0)
        self.assertTrue(res.stdout.endswith(SUCCESS), res.stdout)
        self.assertEqual(ws.read("cave.bin"), v2)

    def test_the_hint_names_a_switch_that_gives_the_cave(self):
        v2 = self.version_2_dump()
        ws, res = self.run_hinted(v2, ["/v:2"])
        self.assertPicture(ws.read("cave.bmp"), self.picture)


if __name__ == "__main__":
    unittest.main()
