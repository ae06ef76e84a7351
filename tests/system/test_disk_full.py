"""No room for the picture: a file size limit and a tiny tmpfs. The output's
mapping cannot grow the file, which is a clean report at the bitmap's
creation, never a SIGBUS while drawing. Native POSIX builds only. (No room for
the report on standard output is in test_streams.)
"""

import errno
import os
import subprocess
import unittest

from quorvex_e2e import (
    BMP_SIZE,
    SUCCESS,
    DumpTestCase,
    limit_file_size,
    mount_small_tmpfs,
    unnamed_error_text,
)


class FullDiskTest(DumpTestCase):
    """No room for the picture, through the file size limit (no privileges
    needed): the output's mapping cannot grow the file, which is a clean
    cFileException at creation, never a SIGBUS while drawing. The empty file
    made by the open stays, holding no picture."""

    def test_no_room_for_the_picture(self):
        for limit in [0, BMP_SIZE - 1]:
            with self.subTest(limit=limit):
                result = self.run_quorvex(
                    "in.bin", "out.bmp", preexec_fn=limit_file_size(limit)
                )
                self.assertRun(result, self.head() + unnamed_error_text(errno.EFBIG), 1)
                self.assertNoPictureBegun("out.bmp")
                self.assertDumpIntact()
                os.remove(self.ws.path("out.bmp"))

    def test_exactly_enough_room(self):
        result = self.run_quorvex(
            "in.bin", "out.bmp", preexec_fn=limit_file_size(BMP_SIZE)
        )
        self.assertRun(result, self.head() + SUCCESS, 0)
        self.assertPictureOfDump("out.bmp")


class FullTmpfsTest(DumpTestCase):
    """No room for the picture on a tiny tmpfs (needs root and mount)."""

    def test_full_tmpfs(self):
        point = self.ws.path("small")
        mount = mount_small_tmpfs(self, point)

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

if __name__ == "__main__":
    unittest.main()
