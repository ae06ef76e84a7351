"""No room for the picture: a file size limit and a tiny tmpfs. The run finds
that before the output's create-always open, so a picture already there is
left byte for byte, and a new one is never begun; never a SIGBUS while
drawing. Native POSIX builds only. (No room for the report on standard output
is in test_streams.)
"""

import errno
import os
import subprocess
import unittest

from quorvex_e2e import (
    BMP_SIZE,
    SUCCESS,
    DumpTestCase,
    file_error_text,
    limit_file_size,
    mount_small_tmpfs,
)


# A picture of another run, which a refused run must leave as it is.
OLD_PICTURE = b"BM" + bytes(range(256)) * 40


class FullDiskTest(DumpTestCase):
    """No room for the picture, through the file size limit (no privileges
    needed): the run refuses with the system's error for the output before
    it opens it, and a picture of that name is left as it was."""

    def no_room(self, limit):
        return self.run_quorvex("in.bin", "out.bmp", preexec_fn=limit_file_size(limit))

    def test_no_room_for_the_picture(self):
        for limit in [0, BMP_SIZE - 1]:
            for old in [None, OLD_PICTURE]:
                with self.subTest(limit=limit, old_picture=old is not None):
                    if old is not None:
                        self.ws.write("out.bmp", old)
                    result = self.no_room(limit)
                    self.assertRun(result, self.head() + file_error_text(
                        self.ws.full_path("out.bmp"), errno.EFBIG), 1)
                    if old is None:
                        self.assertAbsent("out.bmp")
                    else:
                        self.assertEqual(self.ws.read("out.bmp"), old)
                        os.remove(self.ws.path("out.bmp"))
                    self.assertDumpIntact()

    def test_exactly_enough_room(self):
        self.ws.write("out.bmp", OLD_PICTURE)
        result = self.no_room(BMP_SIZE)
        self.assertRun(result, self.head() + SUCCESS, 0)
        self.assertPictureOfDump("out.bmp")


class FullTmpfsTest(DumpTestCase):
    """No room for the picture on a tiny tmpfs (needs root and mount)."""

    def test_full_tmpfs(self):
        point = self.ws.path("small")
        mount = mount_small_tmpfs(self, point)

        # 64 KiB hold the old picture but not the new one, even with the
        # old one's blocks given back.
        self.ws.write("small/old.bmp", OLD_PICTURE)
        for name in ["small/out.bmp", "small/old.bmp"]:
            with self.subTest(output=name):
                result = self.run_quorvex("in.bin", name)
                self.assertRun(result, self.head() + file_error_text(
                    self.ws.full_path(name), errno.ENOSPC), 1)
                self.assertDumpIntact()
        self.assertAbsent("small/out.bmp")
        self.assertEqual(self.ws.read("small/old.bmp"), OLD_PICTURE)

        # With room enough the same run succeeds.
        remounted = subprocess.run([mount, "-o", "remount,size=1m", point], capture_output=True)
        self.assertEqual(remounted.returncode, 0, remounted.stderr)
        result = self.run_quorvex("in.bin", "small/out.bmp")
        self.assertRun(result, self.head() + SUCCESS, 0)
        self.assertPictureOfDump("small/out.bmp")


if __name__ == "__main__":
    unittest.main()
