"""Other programs that change a run's files while it goes.

On POSIX the run's share markers are advisory, so a program that never heard
of them can shrink, rewrite or truncate the dump or the output while a run has
them mapped. Whatever it does, a run must never die by a signal, never end
with status 0 over a picture that is not the dump's, and must say what
happened in a "!"-framed line with status 1. Native POSIX builds only.

- SeamTest: quorvex_seams (the program with the platform layer's test seams)
  changes a file at an exact moment of the run; each row expects one report.
- RaceTest: the neighbour program (neighbour.py, beside this module) changes a
  file over and over while runs of the real quorvex go; every run's outcome
  must be one of the row's expected ones, and a picture made with status 0
  must be the dump's.
- TornCompressedFile: a run under strace, whose every read and seek waits,
  reads a two-member gzip file while this module swaps the file between two
  states through a shared mapping, keyed to the run's file position, so
  that the run's readings take one state's first member and the other's
  second: a picture of a state the file never held must never come out.

Environment, besides the harness's (tests/harness/quorvex_e2e.py):
  QUORVEX_SEAMS_EXE  quorvex_seams (by default the one in build/dev; SeamTest
                     is skipped without it)
Each race row makes RUNS_PER_ROUND runs per round of QUORVEX_RACE_ROUNDS (the
harness's RACE_ROUNDS), within SECONDS.
"""

import collections
import gzip
import mmap
import os
import shutil
import struct
import subprocess
import sys
import threading
import time
import unittest
import zlib

from quorvex_e2e import (
    CHARSET_FAIL,
    COLOUR_FAIL,
    CREATING,
    EMPTY_INPUT,
    EXCAVE_FAIL,
    RACE_ROUNDS,
    ROOT,
    RUN_TIMEOUT,
    SUCCESS,
    IS_WINDOWS,
    ON_NODE,
    DumpTestCase,
    emulator_prefix,
    exe_path,
    helper_program,
    run_program,
    scene_dump,
)

SHRANK = "!Input file shrank before it could be read!\n"
CHANGED = "!Input file changed during the run!\n"
INPUT_FAULT = "!Input file was cut short or could not be read!\n"
OUTPUT_FAULT = "!Output file was cut short or could not be written!\n"
OUTPUT_GONE = "!Output file was removed or replaced during the run!\n"
# Another run's picture under the output's name.
OLD_PICTURE = b"BM" + bytes(range(256)) * 16


def headers_fault(path):
    """The report of a cBitmapFile whose file was cut short while its headers
    were written."""
    return '!\n"%s"\n Cut short or could not be written while the headers were stored!\n' % path


# A run of quorvex takes about a sixth of an opening race's round (test_sharing:
# two helpers that meet 10 ms ahead and hold for 15 ms), so a round here is
# six runs.
RUNS_PER_ROUND = 6
RUNS = RUNS_PER_ROUND * RACE_ROUNDS
SECONDS = 120.0  # at most per race row
OLD_TIME = 946684800  # 2000-01-01: a write always moves the times away from it

BOXES = [((0, 0), 4), ((39, 21), 5), ((0, 10), 4), ((17, 0), 5)]
NEIGHBOUR = os.path.join(os.path.dirname(os.path.abspath(__file__)), "neighbour.py")


def dump_bytes(seed):
    return bytes(scene_dump(seed, boxes=BOXES))


class ChangedFileCase(DumpTestCase):
    """The dump in.bin with its times set far back."""

    DUMP = dump_bytes(9)

    def setUp(self):
        super().setUp()
        self.dump = self.DUMP
        self.references = {}

    def put_dump(self, data):
        self.ws.write("in.bin", data)
        os.utime(self.ws.path("in.bin"), (OLD_TIME, OLD_TIME))

    def reference(self, data):
        """The picture of data made by an undisturbed run, or None when that
        run refuses the dump."""
        if data not in self.references:
            ws = self.workspace()
            ws.write("ref.bin", data)
            res = ws.run("ref.bin", "ref.bmp", timeout=RUN_TIMEOUT)
            self.references[data] = ws.read("ref.bmp") if res.status == 0 else None
        return self.references[data]


class SeamTest(ChangedFileCase):
    """One change at an exact moment of the run, made by quorvex_seams."""

    # What the other program does, the seam that does it, the report's end.
    ROWS = [
        ("nothing: the seam's moment never comes", "guard-armed:4:truncate-output", SUCCESS),
        ("cuts the dump short right after the length line", "before-stamp:1:shrink-input:8192",
         SHRANK),
        ("cuts the dump short just before it is mapped", "after-stamp:1:shrink-input:10000",
         SHRANK),
        ("empties the dump just before it is mapped", "after-stamp:1:truncate-input", SHRANK),
        ("extends the dump right after the length line", "before-stamp:1:grow-input:4096",
         CHANGED),
        ("rewrites the dump in place while the run draws", "guard-armed:1:rewrite-input", CHANGED),
        ("saves the dump anew while the run draws", "guard-armed:1:save-input", CHANGED),
        ("writes the dump's own bytes over it after the drawing", "before-stamp:2:touch-input",
         CHANGED),
        ("truncates the dump while the run draws", "guard-armed:1:truncate-input", INPUT_FAULT),
        ("truncates the output while the cave is drawn into it", "guard-armed:3:truncate-output",
         OUTPUT_FAULT),
        ("truncates the output while its headers are written", "guard-armed:2:truncate-output",
         None),
        # Nothing of these changes a byte of the file the run opened.
        ("makes the dump read-only while the run draws", "guard-armed:1:chmod-input", SUCCESS),
        ("gives the dump a second name while the run draws", "guard-armed:1:link-input",
         SUCCESS),
        ("saves another dump over its name while the run draws", "guard-armed:1:replace-input",
         SUCCESS),
        ("saves another dump over its name right after the length line",
         "before-stamp:1:replace-input", SUCCESS),
        # A picture nobody can find under its name is no success.
        ("removes the output while the cave is drawn into it", "guard-armed:3:remove-output",
         OUTPUT_GONE),
        ("saves another file over the output's name while the cave is drawn into it",
         "guard-armed:3:replace-output", OUTPUT_GONE),
        ("renames the output's folder while the cave is drawn into it",
         "guard-armed:3:move-output-folder",
         OUTPUT_GONE),
    ]

    def test_one_change_at_an_exact_moment(self):
        try:
            seams = helper_program("QUORVEX_SEAMS_EXE", "tests", "support", "quorvex_seams")
        except AssertionError as missing:
            self.skipTest("no quorvex_seams: %s" % missing)
        reference = self.reference(self.dump)
        for what, seam, tail in self.ROWS:
            with self.subTest(other_program=what):
                for stale in ("in.bin.link", "pic", "pic.moved"):
                    if os.path.isdir(self.ws.path(stale)):
                        shutil.rmtree(self.ws.path(stale))
                    elif os.path.exists(self.ws.path(stale)):
                        os.remove(self.ws.path(stale))
                os.mkdir(self.ws.path("pic"))
                self.ws.write("pic/out.bmp", OLD_PICTURE)
                self.put_dump(self.dump)
                res = run_program(seams, [seam, "in.bin", "pic/out.bmp"], self.ws.dir,
                                  timeout=RUN_TIMEOUT)
                if tail is None:
                    tail = headers_fault(self.ws.full_path("pic/out.bmp"))
                self.assertRun(res, self.head() + tail, 0 if tail == SUCCESS else 1)
                if tail == OUTPUT_GONE:
                    if "folder" in seam:
                        # The picture was completed in the file the run opened.
                        self.assertPicture(self.ws.read("pic.moved/out.bmp"), reference)
                    continue
                picture = self.ws.read("pic/out.bmp")
                if tail == SUCCESS:
                    # The picture of the file as it was opened, whatever
                    # happened to its name.
                    self.assertPicture(picture, reference)
                elif tail in (SHRANK, CHANGED, INPUT_FAULT):
                    # Every look at the dump comes before the output's
                    # create-always open: the picture there is left as it was.
                    self.assertEqual(picture, OLD_PICTURE, "the old picture was lost")


    def test_compressed_dump_rewritten_while_the_run_draws(self):
        # Refused, and the picture already under the output's name is left
        # as it was: the compressed file is read, and looked at again, before
        # the output's open.
        try:
            seams = helper_program("QUORVEX_SEAMS_EXE", "tests", "support", "quorvex_seams")
        except AssertionError as missing:
            self.skipTest("no quorvex_seams: %s" % missing)
        self.ws.write("in.bin.gz", gzip.compress(self.dump, mtime=0))
        os.utime(self.ws.path("in.bin.gz"), (OLD_TIME, OLD_TIME))
        self.ws.write("out.bmp", OLD_PICTURE)
        res = run_program(seams, ["guard-armed:1:rewrite-input", "in.bin.gz", "out.bmp"],
                          self.ws.dir, timeout=RUN_TIMEOUT)
        self.assertTrue(res.stdout.endswith(CREATING + CHANGED), res.stdout)
        self.assertEqual(res.status, 1)
        self.assertEqual(self.ws.read("out.bmp"), OLD_PICTURE, "the old picture was lost")

    def test_compressed_dump_saved_anew_with_its_time_put_back(self):
        # After the reading, another program writes other bytes of the same
        # length over the compressed file and puts its time back: the size
        # and the time say nothing, the RAM drawn from is the run's own; only
        # the file read again and compared with the digest of what the
        # reading took in tells.
        try:
            seams = helper_program("QUORVEX_SEAMS_EXE", "tests", "support", "quorvex_seams")
        except AssertionError as missing:
            self.skipTest("no quorvex_seams: %s" % missing)
        other = bytearray(self.dump)
        other[0x4003:0x4003 + 80 * 44] = bytes(80 * 44)
        self.ws.write("in.gz", stored_gzip(self.dump))
        self.ws.write("in.gz.next", stored_gzip(bytes(other)))
        self.assertEqual(os.path.getsize(self.ws.path("in.gz")),
                         os.path.getsize(self.ws.path("in.gz.next")))
        os.utime(self.ws.path("in.gz"), (OLD_TIME, OLD_TIME))
        self.ws.write("out.bmp", OLD_PICTURE)
        res = run_program(seams, ["guard-armed:1:resave-input", "in.gz", "out.bmp"],
                          self.ws.dir, timeout=RUN_TIMEOUT)
        self.assertTrue(res.stdout.endswith(CREATING + CHANGED), res.stdout)
        self.assertEqual(res.status, 1)
        self.assertEqual(self.ws.read("in.gz"), stored_gzip(bytes(other)))
        self.assertEqual(os.stat(self.ws.path("in.gz")).st_mtime, OLD_TIME)
        self.assertEqual(self.ws.read("out.bmp"), OLD_PICTURE, "the old picture was lost")


class SnapshotSavedAgain(ChangedFileCase):
    """A program that holds the snapshot mapped shared saves a new one
    through the mapping while the run draws: the same length and RAM, but
    the RAM 256 bytes later, and the modification time left as it was. The
    private copy and the stamps agree with the file; reading the snapshot
    again does not."""

    def test_the_ram_moved_under_the_run(self):
        try:
            seams = helper_program("QUORVEX_SEAMS_EXE", "tests", "support", "quorvex_seams")
        except AssertionError as missing:
            self.skipTest("no quorvex_seams: %s" % missing)
        with gzip.open(os.path.join(ROOT, "tests", "fixtures", "vice", "3.10-x64sc.vsf.gz")) as f:
            snapshot = f.read()
        # MAINCPU, the first module at $3a, 256 bytes longer; the largest
        # module after C64MEM 256 bytes shorter, so the length stays.
        chain = []
        offset = 0x3A
        while offset < len(snapshot):
            size = struct.unpack_from("<I", snapshot, offset + 18)[0]
            chain.append(bytearray(snapshot[offset:offset + size]))
            offset += size
        chain[0] += bytes(256)
        largest = max(chain[2:], key=len)
        del largest[-256:]
        for module in (chain[0], largest):
            struct.pack_into("<I", module, 18, len(module))
        moved = snapshot[:0x3A] + b"".join(chain)
        self.assertEqual(len(moved), len(snapshot))
        self.ws.write("in.vsf", snapshot)
        self.ws.write("in.vsf.next", moved)
        self.ws.write("out.bmp", OLD_PICTURE)
        res = run_program(seams, ["guard-armed:1:resave-input", "in.vsf", "out.bmp"], self.ws.dir,
                          timeout=RUN_TIMEOUT)
        self.assertTrue(res.stdout.endswith(CREATING + CHANGED), res.stdout)
        self.assertEqual(res.status, 1)
        self.assertEqual(self.ws.read("in.vsf"), moved)
        self.assertEqual(self.ws.read("out.bmp"), OLD_PICTURE, "the old picture was lost")


class RaceTest(ChangedFileCase):
    """Runs of the real quorvex while the neighbour changes a file over and
    over."""

    INPUT_REFUSALS = [SHRANK, CHANGED, INPUT_FAULT, EMPTY_INPUT, COLOUR_FAIL, CHARSET_FAIL,
                      EXCAVE_FAIL]

    def start_neighbour(self, *args):
        neighbour = subprocess.Popen(
            [sys.executable, NEIGHBOUR] + list(args),
            cwd=self.ws.dir,
            stdout=subprocess.PIPE,
        )

        def stop():
            neighbour.terminate()
            changes = neighbour.stdout.read().decode().strip()
            neighbour.wait(timeout=RUN_TIMEOUT)
            neighbour.stdout.close()
            return changes

        self.assertEqual(neighbour.stdout.readline(), b"ready\n")
        return stop

    def race(self, neighbour_args, tails, pictures_for):
        """Runs quorvex RUNS times (or for SECONDS) while the neighbour runs,
        checks every outcome and returns the tally of the report's last
        lines. pictures_for(length) gives the pictures a run of that length
        may make with status 0."""
        stop = self.start_neighbour(*neighbour_args)
        tally = collections.Counter()
        deadline = time.monotonic() + SECONDS
        try:
            while sum(tally.values()) < RUNS and time.monotonic() < deadline:
                res = self.run_quorvex("in.bin", "out.bmp")
                self.assertGreaterEqual(res.status, 0, "died by signal %d" % -res.status)
                self.assertEqual(res.stderr, b"", "standard error of %r" % (res,))
                self.assertTrue(
                    any(res.stdout.endswith(tail) for tail in tails),
                    "unexpected report:\n" + res.stdout,
                )
                ending = res.stdout.split("\n")[-2]
                if res.stdout.endswith(SUCCESS):
                    self.assertEqual(res.status, 0)
                    length = int(res.stdout.split(" : Length is ")[1].split("\n")[0])
                    picture = self.ws.read("out.bmp")
                    self.assertTrue(picture in pictures_for(length),
                                    "status 0 over a picture that is not the dump's (length %d)"
                                    % length)
                    if not picture:
                        ending += " (the picture emptied since)"
                else:
                    self.assertEqual(res.status, 1)
                tally[ending] += 1
        finally:
            changes = stop()
        print("\n  %d runs, %s changes by the neighbour:" % (sum(tally.values()), changes))
        for ending, count in tally.most_common():
            print("    %5d  %s" % (count, ending))
        return tally

    def prefixes(self, contents):
        """For a run of a given length: the pictures of every content's first
        length bytes (the neighbour writes each content from its start)."""

        def pictures_for(length):
            found = [self.reference(data[:length]) for data in contents]
            return [picture for picture in found if picture is not None]

        return pictures_for

    def test_dump_saved_anew_again_and_again(self):
        other = dump_bytes(10)
        self.ws.write("a.bin", self.dump)
        self.ws.write("b.bin", other)
        self.race(["rewrite", "in.bin", "a.bin", "b.bin"], [SUCCESS] + self.INPUT_REFUSALS,
                  self.prefixes([self.dump, other]))

    def test_dump_cut_short_and_written_back(self):
        self.ws.write("a.bin", self.dump)
        self.race(["shrink", "in.bin", "a.bin"], [SUCCESS] + self.INPUT_REFUSALS,
                  self.prefixes([self.dump]))

    def test_dump_saved_by_rename_again_and_again(self):
        # Each run reads one whole file that nobody changes: every run
        # succeeds, with the picture of one of the two.
        other = dump_bytes(10)
        self.ws.write("a.bin", self.dump)
        self.ws.write("b.bin", other)
        pictures = [self.reference(self.dump), self.reference(other)]
        tally = self.race(["replace", "in.bin", "a.bin", "b.bin"], [SUCCESS],
                          lambda length: pictures)
        self.assertEqual(list(tally), ["Bitmap created successfully."])

    def test_dump_made_read_only_and_writable_again_and_again(self):
        reference = self.reference(self.dump)
        tally = self.race(["chmod", "in.bin"], [SUCCESS], lambda length: [reference])
        self.assertEqual(list(tally), ["Bitmap created successfully."])

    def test_character_flipped_and_back_through_a_shared_mapping(self):
        # One byte of the character that most cells show (the character set
        # at $3000, the cave at $4003: file offsets with the defaults). A
        # store of one byte is atomic, so the dump only ever holds one of two
        # states; a drawing that read the mapped byte cell by cell could mix
        # them, one drawn from a copy cannot.
        cave = self.dump[0x4003:0x4003 + 80 * 44]
        code = max(set(cave), key=cave.count)
        at = 0x3000 + 8 * code
        flipped = bytearray(self.dump)
        flipped[at] ^= 0xFF
        pictures = [self.reference(self.dump), self.reference(bytes(flipped))]
        self.assertNotEqual(pictures[0], pictures[1])
        self.race(["flip", "in.bin", str(at), "1"], [SUCCESS, CHANGED], lambda length: pictures)

    def test_output_truncated_again_and_again(self):
        reference = self.reference(self.dump)
        # A truncation after the last store leaves an empty file; any store
        # after a truncation faults, so status 0 never leaves a part picture.
        self.race(["truncate-output", "out.bmp"],
                  [SUCCESS, OUTPUT_FAULT, headers_fault(self.ws.full_path("out.bmp"))],
                  lambda length: [reference, b""])


def stored_gzip(data):
    """One gzip member of data in stored deflate blocks: its length is the
    data's and 23 bytes (and 5 per further 65535 bytes), known in advance."""
    member = b"\x1f\x8b\x08\x00\x00\x00\x00\x00\x00\xff"
    pieces = [data[at:at + 65535] for at in range(0, len(data), 65535)] or [b""]
    for i, piece in enumerate(pieces):
        final = 1 if i == len(pieces) - 1 else 0
        member += bytes([final]) + struct.pack("<HH", len(piece), len(piece) ^ 0xFFFF) + piece
    return member + struct.pack("<II", zlib.crc32(data), len(data) & 0xFFFFFFFF)


class PositionKeyedNeighbour(threading.Thread):
    """Holds the file mapped shared and gives it state A while the reading
    process's position in it is before `boundary`, state B from there on,
    each time putting the modification time back, as a save through a
    mapping whose pages were dirty already leaves it."""

    def __init__(self, path, states, boundary, tracer):
        super().__init__(daemon=True)
        self.path, self.states, self.boundary, self.tracer = path, states, boundary, tracer
        self.stopping = threading.Event()
        self.switches = 0

    def reader(self):
        """The traced program's pid and its descriptor of the file, once it
        has opened it; None while it has not."""
        try:
            with open("/proc/%d/task/%d/children" % (self.tracer.pid, self.tracer.pid)) as f:
                children = f.read().split()
            if not children:
                return None
            pid = int(children[0])
            for fd in os.listdir("/proc/%d/fd" % pid):
                if os.readlink("/proc/%d/fd/%s" % (pid, fd)) == os.path.realpath(self.path):
                    return pid, fd
        except OSError:
            pass
        return None

    def run(self):
        stat = os.stat(self.path)
        times = (stat.st_atime_ns, stat.st_mtime_ns)
        with open(self.path, "r+b") as f:
            mapped = mmap.mmap(f.fileno(), 0)
        state = 0
        found = None
        while not self.stopping.is_set():
            time.sleep(0.0005)
            found = found or self.reader()
            if found is None:
                continue
            try:
                with open("/proc/%d/fdinfo/%s" % found) as f:
                    position = int(f.readline().split()[1])
            except (OSError, ValueError, IndexError):
                break
            wanted = 1 if position >= self.boundary else 0
            if wanted != state:
                mapped[:] = self.states[wanted]
                os.utime(self.path, ns=times)
                state = wanted
                self.switches += 1
        mapped.close()


class TornCompressedFile(ChangedFileCase):
    """Two states of a gzip-compressed snapshot, the same length: B's
    colours and cave differ from A's. Each file is two members, the colours
    in the first, the cave in the second, the first member ending at a
    multiple of the run's read size (16 KiB reads after a 32-byte peek, or
    64 KiB read ahead), so that a reading keyed to the position takes A's
    first member whole and B's second whole: valid members, checksums and
    all, of a state the file never held. The check after the drawing
    compares the file with the bytes the picture was made from."""

    DELAY_US = 20000  # every read and seek of the run waits this long first

    def setUp(self):
        super().setUp()
        if IS_WINDOWS or ON_NODE or emulator_prefix():
            self.skipTest("native POSIX builds only")
        # The README's test command installs strace: where it is missing,
        # or cannot trace here, the test fails saying so.
        if shutil.which("strace") is None:
            self.fail("strace is not installed (apt-get install strace)")
        if subprocess.run(["strace", "-o", os.devnull, "-qq", "-e", "trace=read",
                           "-e", "inject=read:delay_enter=1", "true"]).returncode != 0:
            self.fail("strace cannot trace and delay system calls here (no right to trace?)")
        with gzip.open(os.path.join(ROOT, "samples", "sample.vsf.gz")) as f:
            self.snapshot = f.read()

    def states(self, padding):
        """A and B, with a module of `padding` bytes before the chain (the
        RAM moves on by as much), and the RAM's offset."""
        header, chain = self.snapshot[:0x3A], self.snapshot[0x3A:]
        pad = b""
        if padding:
            pad = bytearray(padding)
            pad[:3] = b"PAD"
            struct.pack_into("<I", pad, 18, padding)
        a = bytearray(header + bytes(pad) + chain)
        ram = 0xD1 + padding
        b = bytearray(a)
        for i in range(3):
            b[ram + 0x2413 + i] = (a[ram + 0x2413 + i] + 5) % 16
        cave = slice(ram + 0x4003, ram + 0x4003 + 80 * 44)
        b[cave] = a[cave][1:] + a[cave][:1]
        return bytes(a), bytes(b), ram

    def test_a_file_torn_between_its_members_is_refused(self):
        rows = [
            # The first member ends where a 16 KiB read ends.
            ("first member 16 KiB", 0, 16384),
            # ... or where the first 64 KiB read ahead ends.
            ("first member 64 KiB and 32 bytes", 52000, 65568),
        ]
        for what, padding, boundary in rows:
            with self.subTest(what):
                a, b, ram = self.states(padding)
                split = boundary - 23
                self.assertLess(ram + 0x2413 + 3, split)
                self.assertGreaterEqual(ram + 0x4003, split)
                files = [stored_gzip(x[:split]) + stored_gzip(x[split:]) for x in (a, b)]
                torn = files[0][:boundary] + files[1][boundary:]
                pictures = [self.reference(f) for f in files]
                self.assertNotIn(None, pictures)
                self.assertNotEqual(self.reference(torn), pictures[0])
                self.assertNotEqual(self.reference(torn), pictures[1])

                self.ws.write("in.gz", files[0])
                os.utime(self.ws.path("in.gz"), (OLD_TIME, OLD_TIME))
                tracer = subprocess.Popen(
                    ["strace", "-o", os.devnull, "-qq", "-e", "trace=read,lseek",
                     "-e", "inject=read,lseek:delay_enter=%d" % self.DELAY_US,
                     exe_path(), "in.gz", "out.bmp"],
                    cwd=self.ws.dir, stdin=subprocess.DEVNULL, stdout=subprocess.PIPE,
                    stderr=subprocess.PIPE,
                    # LeakSanitizer cannot run under a tracer; the leak
                    # checks have the other runs.
                    env=dict(os.environ, ASAN_OPTIONS=":".join(filter(None, [
                        os.environ.get("ASAN_OPTIONS"), "detect_leaks=0"]))))
                neighbour = PositionKeyedNeighbour(self.ws.path("in.gz"), files, boundary,
                                                   tracer)
                neighbour.start()
                try:
                    out, err = tracer.communicate(timeout=RUN_TIMEOUT)
                finally:
                    neighbour.stopping.set()
                    neighbour.join()
                report = out.decode()
                self.assertEqual(err, b"")
                self.assertGreater(neighbour.switches, 0, "the file never changed: " + report)
                if tracer.returncode == 0:
                    self.assertTrue(self.ws.read("out.bmp") in pictures,
                                    "status 0 over a picture of a state the file never held")
                else:
                    self.assertEqual(tracer.returncode, 1, report)
                    last = report.split("\n")[-2]
                    self.assertTrue(last + "\n" == CHANGED or
                                    (last.startswith("!Input file is a ") and
                                     "that cannot be read" in last), report)


if __name__ == "__main__":
    unittest.main()
