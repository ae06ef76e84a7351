"""The Windows build under Wine, whose mapped views are the host's shared
mappings: a host program can cut the picture's file short under the view,
and a full file system leaves a page of it that cannot be written. Either
used to end the run in "wine: Unhandled page fault"; the run must instead end
with a "!"-framed line and status 1, as the POSIX build does, or with the
whole picture and status 0. Run for the Windows build (Wine) only; the POSIX
build's own cases are test_disk_full and test_changed_files.
"""

import collections
import os
import subprocess
import sys
import time
import unittest

from quorvex_e2e import (
    IS_WINDOWS,
    RUN_TIMEOUT,
    SUCCESS,
    DumpTestCase,
    mount_small_tmpfs,
)

NEIGHBOUR = os.path.join(os.path.dirname(os.path.abspath(__file__)), "neighbour.py")
OUTPUT_FAULT = "!Output file was cut short or could not be written!\n"
ERROR_DISK_FULL = 0x70
RUNS = 15


def headers_fault(path):
    """The report of a cBitmapFile whose file was cut short while its headers
    were written."""
    return '!\n"%s"\n Cut short or could not be written while the headers were stored!\n' % path


@unittest.skipUnless(IS_WINDOWS, "the Windows build under Wine only")
class WineFaultTest(DumpTestCase):

    def assertEndsCleanly(self, res):
        """No crash: the report and the status of a run that ended itself,
        nothing from Wine on the error stream."""
        self.assertNotIn("Unhandled", res.error_text)
        self.assertEqual(res.stderr, b"", "standard error of %r" % (res,))
        self.assertIn(res.status, (0, 1), "ended with status %d:\n%s" % (res.status, res.stdout))
        self.assertTrue(res.stdout.startswith(self.head()), res.stdout)
        self.assertTrue(res.stdout.endswith("!\n") or res.stdout.endswith(SUCCESS), res.stdout)

    def test_new_picture_on_a_full_file_system(self):
        mount_small_tmpfs(self, self.ws.path("small"))
        res = self.run_quorvex("in.bin", "small/new.bmp")
        self.assertEndsCleanly(res)
        self.assertEqual(res.status, 1, res.stdout)
        # Met by the fault guard while drawing, or before the picture's open
        # by the room check: ERROR_DISK_FULL, as the mapping meets it, which
        # names no file.
        self.assertTrue(res.stdout.endswith(OUTPUT_FAULT)
                        or "!\n <No file name> : 0x%08X\n " % ERROR_DISK_FULL in res.stdout,
                        res.stdout)

    def test_picture_cut_short_again_and_again(self):
        neighbour = subprocess.Popen([sys.executable, NEIGHBOUR, "truncate-output", "out.bmp"],
                                     cwd=self.ws.dir, stdout=subprocess.PIPE)
        reference = self.reference_picture()
        faults = [OUTPUT_FAULT, headers_fault(self.ws.full_path("out.bmp"))]
        tally = collections.Counter()
        try:
            self.assertEqual(neighbour.stdout.readline(), b"ready\n")
            deadline = time.monotonic() + 240
            while sum(tally.values()) < RUNS and time.monotonic() < deadline:
                res = self.run_quorvex("in.bin", "out.bmp")
                self.assertEndsCleanly(res)
                if res.status == 0:
                    # A truncation after the last store leaves an empty file.
                    self.assertIn(self.ws.read("out.bmp"), (reference, b""),
                                  "status 0 over a part picture")
                else:
                    self.assertTrue(any(res.stdout.endswith(tail) for tail in faults), res.stdout)
                tally[res.stdout.split("\n")[-2]] += 1
        finally:
            neighbour.terminate()
            changes = neighbour.stdout.read().decode().strip()
            neighbour.wait(timeout=RUN_TIMEOUT)
            neighbour.stdout.close()
        print("\n  %d runs, %s changes by the neighbour:" % (sum(tally.values()), changes))
        for ending, count in tally.most_common():
            print("    %5d  %s" % (count, ending))
        self.assertGreater(sum(tally.values()), 0)


if __name__ == "__main__":
    unittest.main()
