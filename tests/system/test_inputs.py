"""Inputs that are no dump, or too big for one: a FIFO, and files of 4 GiB
and more; and a dump on a block device. Native POSIX builds only. Faults that a plain folder shows (missing
or unusable names, a directory or /dev/null as input, the dump named as
output, origins past the end) are in test_files and test_cave_job.
"""

import errno
import os
import shutil
import subprocess
import unittest

from quorvex_e2e import (
    CREATING,
    LATTICE_WARNING,
    NO_CAVE_HINT,
    SUCCESS,
    DumpTestCase,
    encode_bmp,
    mapping_line,
    opened_lines,
)


class InputKindTest(DumpTestCase):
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


class BlockDeviceInputTest(DumpTestCase):
    """A dump on a block device (a loop device over a copy of in.bin) is
    measured and drawn at the length the system reports, as a file is; an
    output that is already there is replaced only by the picture. Needs root
    and losetup; skipped otherwise."""

    def test_dump_on_a_loop_device(self):
        if os.geteuid() != 0 or shutil.which("losetup") is None:
            self.skipTest("a loop device needs root and losetup")
        image = self.ws.path("image.bin")
        shutil.copyfile(self.ws.path("in.bin"), image)
        made = subprocess.run(["losetup", "--find", "--show", "--read-only", image],
                              capture_output=True, text=True)
        if made.returncode != 0:
            self.skipTest("no loop device: " + made.stderr.strip())
        device = made.stdout.strip()
        self.addCleanup(subprocess.run, ["losetup", "--detach", device])
        self.ws.write("out.bmp", b"an older picture")
        result = self.run_quorvex(device, "out.bmp")
        self.assertRun(result, opened_lines(device, len(self.DUMP)) +
                       mapping_line(0, len(self.DUMP)) + CREATING + SUCCESS, 0)
        self.assertPictureOfDump("out.bmp")


class SparseInputTest(DumpTestCase):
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
        # From $0001 the window's end lies past 32 bits; it must not wrap to 0
        # and refuse every block, and the window's line shows the last
        # address the run uses (from $2000 on, past 32 bits). From $2000 the
        # lattice at $0850 lies outside.
        path, _ = self.make_sparse("big.bin", (1 << 32) - 1)
        # Zeros show no cave frame; from $2000 the other version's cave lies
        # outside the window, and no hint is given on one look.
        for switches, echo, base, warning, hint in [
            ([], "", 0, "", NO_CAVE_HINT),
            (["/b:1"], "Parsed option /b with address $0001\n", 1, "", NO_CAVE_HINT),
            (["/b:2000"], "Parsed option /b with address $2000\n", 0x2000, LATTICE_WARNING, ""),
        ]:
            with self.subTest(switches=switches):
                result = self.run_quorvex(*switches, "big.bin", "out.bmp")
                self.assertRun(
                    result,
                    echo
                    + opened_lines(path, (1 << 32) - 1)
                    + mapping_line(base, base + (1 << 32) - 1)
                    + CREATING
                    + warning
                    + SUCCESS,
                    0,
                    hint,
                )
                # Every block of the layout lies in the zeros: a black picture.
                self.assertPicture(self.ws.read("out.bmp"), encode_bmp([[0] * 640] * 352))


if __name__ == "__main__":
    unittest.main()
