"""Sharing: a run's output and dump against other opens of the same files.

Two runs at once on the same output, opens that race each other at the same
moment, and locks of programs that know nothing of quorvex's share markers.
Each runs through the real binary, on native POSIX builds only, and checks
the exit status, the whole report on standard output, an empty error stream,
which files exist afterwards, and that the input dump is byte for byte what it
was before the run.

Environment, besides the harness's (tests/harness/quorvex_e2e.py):
  QUORVEX_HOLD_BITMAP  the helper that holds a file the way a run holds its
                       output (tests/support/HoldBitmap.cpp)
  QUORVEX_TRY_OPEN     the helper that opens a file as the file object does,
                       from a process of its own (tests/support/TryOpen.cpp)
The races run QUORVEX_RACE_ROUNDS rounds (the harness's RACE_ROUNDS).
"""

import errno
import fcntl
import os
import subprocess
import sys
import time
import unittest

from quorvex_e2e import (
    BMP_SIZE,
    RACE_ROUNDS,
    RUN_TIMEOUT,
    SUCCESS,
    DumpTestCase,
    exe_path,
    file_error_text,
    helper_program,
    start_program,
)

F_OFD_SETLK = 37  # Linux; fcntl has no name for it before Python 3.12

# The helper programs: the variable that names each, and where the default
# build tree has it.
HOLD_BITMAP = ("QUORVEX_HOLD_BITMAP", "tests", "support", "quorvex_hold_bitmap")
TRY_OPEN = ("QUORVEX_TRY_OPEN", "tests", "support", "quorvex_try_open")


class BusyOutputTest(DumpTestCase):
    """Two runs at once on the same output: the second is refused while the
    first holds the file, and leaves the first's file alone."""

    def test_output_held_as_a_bitmap_is_refused_under_every_name(self):
        hold_bitmap = helper_program(*HOLD_BITMAP)
        self.ws.mkdir("sub")
        holder = subprocess.Popen(
            [hold_bitmap, "held.bmp"],
            cwd=self.ws.dir,
            stdin=subprocess.PIPE,
            stdout=subprocess.PIPE,
            stderr=subprocess.PIPE,
        )
        self.addCleanup(self.end_process, holder)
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


class ShareRaceTest(DumpTestCase):
    """Two opens at the same moment: of two that exclude each other exactly
    one goes through, two that share both do, and two runs started together
    on the same new output are never both refused."""

    def setUp(self):
        super().setUp()
        self.try_open = helper_program(*TRY_OPEN)

    def race(self, name, flags):
        """Starts one helper per open word, all opening at the same moment
        and holding a success for 15 ms. Returns their statuses (0 opened,
        1 refused) and whether the opens that went through held the file at
        the same time (each helper prints when it held it)."""
        at = time.monotonic_ns() + 10_000_000
        helpers = [
            subprocess.Popen([self.try_open, name, "%x" % f, str(at), "15"], cwd=self.ws.dir,
                             stdout=subprocess.PIPE)
            for f in flags
        ]
        ends = [(helper.communicate(timeout=RUN_TIMEOUT)[0], helper.returncode)
                for helper in helpers]
        statuses = [status for _, status in ends]
        held = [[int(t) for t in printed.split()] for printed, status in ends if status == 0]
        together = len(held) < 2 or max(start for start, _ in held) < min(end for _, end in held)
        return statuses, together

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
                missed = 0
                while sum(outcomes.values()) < RACE_ROUNDS:
                    statuses, together = self.race("race.bin", flags)
                    self.assertTrue(set(statuses) <= {0, 1}, "a helper failed: %s" % statuses)
                    if not together:
                        # Both went through, one after the other: the second
                        # started too late to meet the first (a slow start
                        # under a sanitizer or on a busy machine). No race.
                        missed += 1
                        self.assertLess(missed, RACE_ROUNDS, "the helpers seldom met")
                        continue
                    opened = statuses.count(0)
                    outcomes[opened] = outcomes.get(opened, 0) + 1
                self.assertEqual(outcomes, {winners: RACE_ROUNDS}, "opens per round")

    def test_runs_started_together_on_the_same_new_output(self):
        for round_number in range(max(RACE_ROUNDS // 4, 10)):
            if self.ws.exists("out.bmp"):
                os.remove(self.ws.path("out.bmp"))
            runs = [
                start_program(exe_path(), ("in.bin", "out.bmp"), self.ws.dir)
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


class ForeignLockTest(DumpTestCase):
    """Locks of programs that know nothing of quorvex's share markers (a
    reader's whole-file read lock, an editor's write lock). Reading under
    them goes ahead, and the dump is never lost: a lock that covers the
    markers may hide a run holding the file, so an open that would change
    or replace the file is then refused as when the holder is seen."""

    MARKERS = 0x7FFF000000000000

    # Locks that reach the markers: name, lock type, command, start, length.
    HIDING = [
        ("classic read lock", fcntl.F_RDLCK, fcntl.F_SETLK, 0, 0),
        ("OFD read lock", fcntl.F_RDLCK, F_OFD_SETLK, 0, 0),
        ("OFD write lock over the markers", fcntl.F_WRLCK, F_OFD_SETLK, MARKERS, 1 << 20),
        ("classic read lock from byte 100 on", fcntl.F_RDLCK, fcntl.F_SETLK, 100, 0),
    ]

    def test_runs_under_foreign_locks(self):
        cases = [
            # name, file locked, lock type, command, start, length
            ("classic read lock on the dump", "in.bin", fcntl.F_RDLCK, fcntl.F_SETLK, 0, 0),
            ("OFD read lock on the dump", "in.bin", fcntl.F_RDLCK, F_OFD_SETLK, 0, 0),
            ("read lock over the markers", "in.bin", fcntl.F_RDLCK, F_OFD_SETLK, self.MARKERS,
             1 << 20),
            ("write lock on the output's first bytes", "out.bmp", fcntl.F_WRLCK, fcntl.F_SETLK,
             0, 100),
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

    def test_output_behind_a_lock_that_may_hide_a_holder_is_refused(self):
        for name, lock_type, command, start, length in self.HIDING:
            with self.subTest(name):
                self.ws.write("out.bmp", b"an old picture")
                with self.Locked(self, "out.bmp", lock_type, command, start, length):
                    result = self.run_quorvex("in.bin", "out.bmp")
                self.assertFileError(result, self.head(), self.ws.full_path("out.bmp"),
                                     errno.EBUSY)
                self.assertEqual(self.ws.read("out.bmp"), b"an old picture")

    def test_dump_another_run_reads_is_kept_behind_a_foreign_lock(self):
        # The lock comes first, so that a probe of the markers meets it before
        # the reading open's markers.
        try_open = helper_program(*TRY_OPEN)
        self.ws.write("other.bin", bytes(len(self.DUMP)))
        for name, lock_type, command, start, length in self.HIDING:
            with self.subTest(name):
                with self.Locked(self, "in.bin", lock_type, command, start, length):
                    reader = subprocess.Popen(
                        [try_open, self.ws.path("in.bin"), "2020", str(time.monotonic_ns()),
                         "2000"],
                        stdout=subprocess.PIPE,
                    )
                    try:
                        held = reader.stdout.readline()  # printed once the dump is held
                        result = self.run_quorvex("other.bin", "in.bin")
                    finally:
                        reader.kill()
                        reader.communicate(timeout=RUN_TIMEOUT)
                self.assertNotEqual(held, b"", "the reader could not open the dump")
                self.assertEqual(result.status, 1)
                busy = file_error_text(self.ws.full_path("in.bin"), errno.EBUSY)
                self.assertTrue(result.stdout.endswith(busy), result.stdout)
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


if __name__ == "__main__":
    unittest.main()
