"""Fault tests of the quorvex executable.

The faults a user can meet with the files and the standard output of a run
that take more than a folder of files to bring about: a FIFO as input, inputs
of 4 GiB and more, a file size limit, a full tmpfs, a second run while another
holds the output, and standard output that is closed, full or a pipe that
blocks or loses its reader. Each runs through the real binary, on native
POSIX builds only. A case checks the exit status, the whole report on
standard output (ending in its "!"-framed message), an empty error stream,
which files exist afterwards, and that the input dump is byte for byte what
it was before the run. Faults that a plain folder shows (missing or unusable
names, a directory or /dev/null as input, the dump named as output, origins
past the end) are tested in tests/e2e, whose helpers this module uses.

Environment: that of tests/e2e/quorvex_e2e.py (QUORVEX_EXE), and
  QUORVEX_HOLD_BITMAP  the helper that holds a file the way a run holds its
                       output (tests/faults/HoldBitmap.cpp)

Usage: test_faults.py [TestClass ...]   (all classes when none is named)
Exit status as for tests/e2e/run_e2e.py, which runs them: 0 when all ran
cases passed, 1 on a failure, 77 when every case was skipped.
"""

import errno
import fcntl
import functools
import os
import random
import resource
import shutil
import signal
import subprocess
import struct
import sys
import time

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.normpath(os.path.join(HERE, "..", "e2e")))

from quorvex_e2e import (  # noqa: E402 (found through the path set above)
    BMP_SIZE,
    CREATING,
    SUCCESS,
    QuorvexTestCase,
    encode_bmp,
    file_error_text,
    layout,
    mapping_line,
    opened_lines,
    quorvex_command,
    quorvex_environment,
    reference_bmp,
    unnamed_error_text,
)

HOLD_BITMAP = os.environ.get("QUORVEX_HOLD_BITMAP", "")

DUMP = random.Random(4).randbytes(65536)  # renders with the default layout
RUN_TIMEOUT = 60  # seconds; a run that takes longer hangs
WRITE_SYSCALLS = ("1", "4", "64")  # write on x86-64, i386, arm64 and riscv

@functools.lru_cache(maxsize=None)
def reference_picture():
    """The picture of DUMP, computed pixel by pixel (once)."""
    return reference_bmp(DUMP, layout())


def ignore_sigxfsz_and_limit_files(limit):
    """A preexec_fn: file size limit in bytes, SIGXFSZ ignored so that the
    limit shows as EFBIG instead of ending the process."""

    def apply():
        signal.signal(signal.SIGXFSZ, signal.SIG_IGN)
        resource.setrlimit(resource.RLIMIT_FSIZE, (limit, limit))

    return apply


class FaultCase(QuorvexTestCase):
    """A private folder holding the dump in.bin, the runs' working folder."""

    def setUp(self):
        super().setUp()
        self.ws = self.workspace()
        self.ws.write("in.bin", DUMP)

    def run_quorvex(self, *args, **options):
        return self.ws.run(*args, timeout=RUN_TIMEOUT, **options)

    def head(self, input_name="in.bin"):
        """The report of a run with the dump, up to the bitmap's creation."""
        return (
            opened_lines(self.ws.full_path(input_name), len(DUMP))
            + mapping_line(0, 0x10000)
            + CREATING
        )

    def assertDumpIntact(self):
        self.assertTrue(self.ws.read("in.bin") == DUMP, "the input dump changed")

    def assertAbsent(self, name):
        self.assertFalse(self.ws.exists(name), "%s should not exist" % name)

    def assertPictureOfDump(self, name):
        """The file holds the whole picture of the dump."""
        self.assertPicture(self.ws.read(name), reference_picture())

    def assertNoPictureBegun(self, name):
        self.assertFalse(self.ws.read(name).startswith(b"BM"), "a picture was begun")

    def start_blocked_on_report(self, *args):
        """Starts a run of the dump whose standard output is a pipe with room
        for exactly the report up to "Creating bitmap...", so that the run
        blocks writing its success line, after drawing, while it holds its
        output. Returns the process and the pipe's reading end (a file) once
        the run is blocked there."""
        head = self.head().encode()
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
                quorvex_command(args),
                cwd=self.ws.dir,
                env=quorvex_environment(),
                stdin=subprocess.DEVNULL,
                stdout=write_end,
                stderr=subprocess.PIPE,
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
        output = self.ws.path(args[-1])
        self.assertTrue(
            os.path.isfile(output) and os.path.getsize(output) == BMP_SIZE,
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


class BusyOutputTest(FaultCase):
    """Two runs at once on the same output: the second is refused while the
    first holds the file, and leaves the first's file alone."""

    def test_output_held_as_a_bitmap_is_refused_under_every_name(self):
        if not HOLD_BITMAP or not os.access(HOLD_BITMAP, os.X_OK):
            self.fail("QUORVEX_HOLD_BITMAP does not name an executable: %r" % HOLD_BITMAP)
        self.ws.mkdir("sub")
        holder = subprocess.Popen(
            [HOLD_BITMAP, "held.bmp"],
            cwd=self.ws.dir,
            stdin=subprocess.PIPE,
            stdout=subprocess.PIPE,
            stderr=subprocess.PIPE,
        )
        self.addCleanup(self._end_process, holder)
        self.assertEqual(holder.stdout.readline(), b"held\n")
        os.link(self.ws.path("held.bmp"), self.ws.path("held-hard.bmp"))
        os.symlink("held.bmp", self.ws.path("held-soft.bmp"))
        held = self.ws.read("held.bmp")
        self.assertEqual(len(held), BMP_SIZE)
        entries = self.ws.listing()

        for name in ["held.bmp", "./held.bmp", "sub/../held.bmp", "held-hard.bmp", "held-soft.bmp"]:
            with self.subTest(output=name):
                result = self.run_quorvex("in.bin", name)
                self.assertFileError(result, self.head(), self.ws.full_path(name), errno.EBUSY)
                self.assertTrue(
                    self.ws.read("held.bmp") == held, "the refused run changed the held file"
                )
                self.assertEqual(self.ws.listing(), entries)
                self.assertDumpIntact()

        holder.stdin.close()
        self.assertEqual(holder.wait(timeout=RUN_TIMEOUT), 0)
        # Released, the same output is made as usual.
        result = self.run_quorvex("in.bin", "held.bmp")
        self.assertRun(result, self.head() + SUCCESS, 0)
        self.assertPictureOfDump("held.bmp")

    def test_second_run_is_refused_while_the_first_draws(self):
        first, report = self.start_blocked_on_report("in.bin", "out.bmp")
        second = self.run_quorvex("in.bin", "out.bmp")
        self.assertFileError(second, self.head(), self.ws.full_path("out.bmp"), errno.EBUSY)
        self.assertDumpIntact()
        # Draining the pipe lets the first run finish its report.
        received = report.readall()
        self.assertEqual(first.wait(timeout=RUN_TIMEOUT), 0)
        self.assertEqual(first.stderr.read(), b"")
        self.assertEqual(received.lstrip(b"f").decode(), self.head() + SUCCESS)
        self.assertPictureOfDump("out.bmp")
        self.assertDumpIntact()


# How often each race is run; QUORVEX_RACE_ROUNDS=1000 for a long run by hand.
RACE_ROUNDS = int(os.environ.get("QUORVEX_RACE_ROUNDS", "50"))
TRY_OPEN = os.environ.get("QUORVEX_TRY_OPEN", "")

F_OFD_SETLK = 37  # Linux; fcntl has no name for it before Python 3.12


def flock_record(lock_type, start=0, length=0):
    """A struct flock (Linux x86-64 and arm64 layout) for a range; length 0
    reaches to the end of any file."""
    return struct.pack("hhqqi4x", lock_type, os.SEEK_SET, start, length, 0)


class ShareRaceTest(FaultCase):
    """Two opens at the same moment: of two that exclude each other exactly
    one goes through, two that share both do, and two runs started together
    on the same new output are never both refused."""

    def setUp(self):
        super().setUp()
        if not TRY_OPEN or not os.access(TRY_OPEN, os.X_OK):
            self.fail("QUORVEX_TRY_OPEN does not name an executable: %r" % TRY_OPEN)

    def race(self, name, flags):
        """Starts one helper per open word, all opening at the same moment
        and holding a success for 15 ms; the statuses (0 opened, 1 refused)."""
        at = time.monotonic_ns() + 10_000_000
        helpers = [
            subprocess.Popen([TRY_OPEN, name, "%x" % f, str(at), "15"], cwd=self.ws.dir)
            for f in flags
        ]
        return [helper.wait(timeout=RUN_TIMEOUT) for helper in helpers]

    def test_opens_at_the_same_moment(self):
        cases = [
            # flags of the two opens, how many must open
            ((0x1012, 0x1012), 1),  # two outputs
            ((0x2020, 0x1012), 1),  # the dump and an output of the same name
            ((0x1012, 0x2020), 1),
            ((0x0012, 0x0020), 1),  # denies all against a reader
            ((0x2020, 0x2020), 2),  # two readers share
            ((0x0041, 0x0041), 2),  # writers that share everything
        ]
        for flags, winners in cases:
            with self.subTest(flags=["0x%04x" % f for f in flags]):
                self.ws.write("race.bin", b"raced for")
                outcomes = {}
                for _ in range(RACE_ROUNDS):
                    statuses = self.race("race.bin", flags)
                    self.assertTrue(set(statuses) <= {0, 1}, "a helper failed: %s" % statuses)
                    opened = statuses.count(0)
                    outcomes[opened] = outcomes.get(opened, 0) + 1
                self.assertEqual(outcomes, {winners: RACE_ROUNDS}, "opens per round")

    def test_runs_started_together_on_the_same_new_output(self):
        for round_number in range(max(RACE_ROUNDS // 4, 10)):
            if self.ws.exists("out.bmp"):
                os.remove(self.ws.path("out.bmp"))
            runs = [
                subprocess.Popen(
                    quorvex_command(("in.bin", "out.bmp")),
                    cwd=self.ws.dir,
                    env=quorvex_environment(),
                    stdin=subprocess.DEVNULL,
                    stdout=subprocess.PIPE,
                    stderr=subprocess.PIPE,
                )
                for _ in range(2)
            ]
            results = [run.communicate(timeout=RUN_TIMEOUT) + (run.returncode,) for run in runs]
            statuses = [status for _, _, status in results]
            self.assertTrue(set(statuses) <= {0, 1}, "round %d: %s" % (round_number, statuses))
            self.assertIn(0, statuses, "round %d: both runs were refused" % round_number)
            for stdout, stderr, status in results:
                self.assertEqual(stderr, b"")
                if status == 1:
                    busy = file_error_text(self.ws.full_path("out.bmp"), errno.EBUSY)
                    self.assertEqual(stdout.decode(), self.head() + busy)
            self.assertPictureOfDump("out.bmp")
        self.assertDumpIntact()


class ForeignLockTest(FaultCase):
    """Locks of programs that know nothing of quorvex's share markers (a
    reader's whole-file read lock, an editor's write lock) never make a run
    fail, and never hide the dump from being named as the output."""

    def test_runs_under_foreign_locks(self):
        marker_area = 0x7FFF000000000000
        cases = [
            # name, file locked, lock type, command, start, length
            ("classic read lock on the dump", "in.bin", fcntl.F_RDLCK, fcntl.F_SETLK, 0, 0),
            ("OFD read lock on the dump", "in.bin", fcntl.F_RDLCK, F_OFD_SETLK, 0, 0),
            ("read lock over the markers", "in.bin", fcntl.F_RDLCK, F_OFD_SETLK, marker_area, 1 << 20),
            ("classic read lock on the output", "out.bmp", fcntl.F_RDLCK, fcntl.F_SETLK, 0, 0),
            ("classic write lock on the output", "out.bmp", fcntl.F_WRLCK, fcntl.F_SETLK, 0, 0),
            ("OFD write lock on the output", "out.bmp", fcntl.F_WRLCK, F_OFD_SETLK, 0, 0),
        ]
        for name, locked, lock_type, command, start, length in cases:
            with self.subTest(name):
                self.ws.write("out.bmp", b"an old picture")
                with self.Locked(self, locked, lock_type, command, start, length):
                    result = self.run_quorvex("in.bin", "out.bmp")
                    self.assertRun(result, self.head() + SUCCESS, 0)
                    self.assertPictureOfDump("out.bmp")
                    # The dump named as the output is still refused, and kept.
                    refused = self.run_quorvex("in.bin", "in.bin")
                    self.assertFileError(
                        refused, self.head(), self.ws.full_path("in.bin"), errno.EBUSY
                    )
                    self.assertDumpIntact()

    class Locked:
        """A foreign lock held by a child process (so that it is another
        process's, whichever kind of lock it is) for the time of a block."""

        def __init__(self, case, name, lock_type, command, start, length):
            self.args = (case.ws.path(name), lock_type, command, start, length)

        def __enter__(self):
            path, lock_type, command, start, length = self.args
            script = (
                "import fcntl, os, struct, sys\n"
                "fd = os.open(sys.argv[1], os.O_RDWR if int(sys.argv[2]) == fcntl.F_WRLCK"
                " else os.O_RDONLY)\n"
                "fcntl.fcntl(fd, int(sys.argv[3]), struct.pack('hhqqi4x', int(sys.argv[2]),"
                " 0, int(sys.argv[4]), int(sys.argv[5]), 0))\n"
                "print('locked', flush=True)\n"
                "sys.stdin.read()\n"
            )
            self.holder = subprocess.Popen(
                [sys.executable, "-c", script, path, str(lock_type), str(command),
                 str(start), str(length)],
                stdin=subprocess.PIPE,
                stdout=subprocess.PIPE,
            )
            if self.holder.stdout.readline() != b"locked\n":
                raise AssertionError("the lock holder could not lock %s" % path)
            return self

        def __exit__(self, *exc):
            self.holder.stdin.close()
            self.holder.wait(timeout=RUN_TIMEOUT)
            return False


class InputKindTest(FaultCase):
    """A FIFO is no dump: refused without blocking (nobody writes to it), and
    no output file is made."""

    def test_fifo_input(self):
        os.mkfifo(self.ws.path("fifo"))
        entries = self.ws.listing()
        result = self.run_quorvex("fifo", "out.bmp")
        # The length is asked for after the open line has begun; the report
        # follows straight after its closing quotation mark.
        path = self.ws.full_path("fifo")
        self.assertFileError(result, 'Opened input file : "%s"' % path, path, errno.ESPIPE)
        self.assertEqual(self.ws.listing(), entries)


class SparseInputTest(FaultCase):
    """Inputs of 4 GiB and more, whose length does not fit the file library's
    32-bit positions: a clear report and no crash. The largest length that
    fits is read as usual."""

    def make_sparse(self, name, length):
        path = self.ws.path(name)
        with open(path, "wb") as f:
            f.truncate(length)
        info = os.stat(path)
        if info.st_blocks * 512 > 1 << 20:
            self.skipTest("this file system makes no sparse files")
        return self.ws.full_path(name), info

    def test_inputs_of_4_gib_and_more(self):
        for length in [1 << 32, (1 << 32) + 1, (8 << 30) + 100]:
            with self.subTest(length=length):
                path, before = self.make_sparse("big.bin", length)
                result = self.run_quorvex("big.bin", "out.bmp")
                self.assertFileError(
                    result, 'Opened input file : "%s"' % path, path, errno.EOVERFLOW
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
        result = self.run_quorvex("big.bin", "out.bmp")
        self.assertRun(
            result,
            opened_lines(path, (1 << 32) - 1) + mapping_line(0, (1 << 32) - 1) + CREATING + SUCCESS,
            0,
        )
        # Every block of the layout lies in the zeros: a black picture.
        self.assertPicture(self.ws.read("out.bmp"), encode_bmp([[0] * 640] * 352))


class FullDiskTest(FaultCase):
    """No room for the picture, through the file size limit (no privileges
    needed): the output's mapping cannot grow the file, which is a clean
    cFileException at creation, never a SIGBUS while drawing. The empty file
    made by the open stays, holding no picture."""

    def test_no_room_for_the_picture(self):
        for limit in [0, BMP_SIZE - 1]:
            with self.subTest(limit=limit):
                result = self.run_quorvex(
                    "in.bin", "out.bmp", preexec_fn=ignore_sigxfsz_and_limit_files(limit)
                )
                self.assertRun(result, self.head() + unnamed_error_text(errno.EFBIG), 1)
                self.assertNoPictureBegun("out.bmp")
                self.assertDumpIntact()
                os.remove(self.ws.path("out.bmp"))

    def test_exactly_enough_room(self):
        result = self.run_quorvex(
            "in.bin", "out.bmp", preexec_fn=ignore_sigxfsz_and_limit_files(BMP_SIZE)
        )
        self.assertRun(result, self.head() + SUCCESS, 0)
        self.assertPictureOfDump("out.bmp")


class FullTmpfsTest(FaultCase):
    """No room for the picture on a tiny tmpfs (needs root and mount)."""

    def test_full_tmpfs(self):
        if os.geteuid() != 0:
            self.skipTest("mounting a tmpfs needs root")
        mount = shutil.which("mount")
        umount = shutil.which("umount")
        if not mount or not umount:
            self.skipTest("no mount command")
        point = self.ws.path("small")
        os.mkdir(point)
        mounted = subprocess.run(
            [mount, "-t", "tmpfs", "-o", "size=64k,mode=0700", "quorvex-faults", point],
            capture_output=True,
        )
        if mounted.returncode != 0:
            self.skipTest("mount refused: %s" % mounted.stderr.decode(errors="replace").strip())
        self.addCleanup(subprocess.run, [umount, point], capture_output=True)

        result = self.run_quorvex("in.bin", "small/out.bmp")
        self.assertRun(result, self.head() + unnamed_error_text(errno.ENOSPC), 1)
        self.assertNoPictureBegun("small/out.bmp")
        self.assertDumpIntact()

        # With room enough the same run succeeds.
        remounted = subprocess.run([mount, "-o", "remount,size=1m", point], capture_output=True)
        self.assertEqual(remounted.returncode, 0, remounted.stderr)
        result = self.run_quorvex("in.bin", "small/out.bmp")
        self.assertRun(result, self.head() + SUCCESS, 0)
        self.assertPictureOfDump("small/out.bmp")


class StandardOutputTest(FaultCase):
    """Standard output that cannot take the report. A line that cannot be
    written ends the run there with status 1 (nothing can be said about it,
    and the error stream stays unused): never a crash, a hang, or a status 0
    for a run whose report was lost. Stopped before the bitmap's creation, the
    run makes no output file."""

    def assertLostReport(self, result):
        self.assertEqual(result.status, 1)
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
                        result = self.run_quorvex(*switches, "in.bin", "out.bmp", **options)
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
        process, report = self.start_blocked_on_report("in.bin", "out.bmp")
        report.close()  # the blocked success line now meets a broken pipe
        self.assertEqual(process.wait(timeout=RUN_TIMEOUT), 1)
        self.assertEqual(process.stderr.read(), b"")
        # Everything had been drawn, and unwinding closed the picture.
        self.assertPictureOfDump("out.bmp")
        self.assertDumpIntact()

    def test_disk_full_under_the_report(self):
        # The report goes to a file that the size limit lets grow by exactly
        # the lines up to "Creating bitmap...": the success line finds no room.
        head = self.head().encode()
        log = self.ws.path("report.txt")
        with open(log, "wb") as f:
            f.write(b"r" * (BMP_SIZE - len(head)))
        with open(log, "ab") as stream:
            result = self.run_quorvex(
                "in.bin",
                "out.bmp",
                stdout=stream,
                preexec_fn=ignore_sigxfsz_and_limit_files(BMP_SIZE),
            )
        self.assertLostReport(result)
        with open(log, "rb") as f:
            self.assertEqual(f.read()[-len(head) :], head)
        self.assertEqual(os.path.getsize(log), BMP_SIZE)
        self.assertPictureOfDump("out.bmp")
        self.assertDumpIntact()


if __name__ == "__main__":
    import run_e2e  # noqa: E402 (the one runner of both suites, beside quorvex_e2e)

    sys.exit(run_e2e.main(["--dir", HERE] + ["test_faults." + name for name in sys.argv[1:]]))
