"""A cross build (Windows, s390x) or a build on another C library (musl)
against a native build: the same dumps and switches must give byte-identical
bitmaps and the same exit status, whatever the target's byte order, C and C++
library.

QUORVEX_EXE is the build under test (run through QUORVEX_EMULATOR), and
QUORVEX_NATIVE_EXE a native quorvex to compare with. Without the latter the
module is skipped."""

import os
import subprocess
import unittest

from quorvex_e2e import (QuorvexTestCase, layout, sample_bytes, scene_dump)

NATIVE = os.environ.get("QUORVEX_NATIVE_EXE", "")

BOXES = [((0, 0), 4), ((39, 0), 5), ((0, 21), 5), ((39, 21), 4), ((0, 9), 5), ((39, 14), 4)]
INNER = [((1, 1), 4), ((38, 20), 5)]


@unittest.skipUnless(NATIVE, "QUORVEX_NATIVE_EXE is not set: no native build to compare with")
class NativeMatchTest(QuorvexTestCase):

    def compare(self, dump, args):
        ws = self.workspace()
        ws.write("dump.bin", dump)
        res = ws.run(*(list(args) + ["dump.bin", "build.bmp"]))
        native = subprocess.run([NATIVE] + list(args) + ["dump.bin", "native.bmp"], cwd=ws.dir,
                                stdin=subprocess.DEVNULL, stdout=subprocess.PIPE,
                                stderr=subprocess.PIPE, timeout=30)
        self.assertEqual(res.status, native.returncode, "exit status of %r" % (res,))
        self.assertEqual(res.stderr, b"")
        self.assertEqual(ws.exists("build.bmp"), ws.exists("native.bmp"))
        if ws.exists("native.bmp"):
            self.assertEqual(ws.read("build.bmp"), ws.read("native.bmp"),
                             "bitmaps differ for %r" % (args,))

    def test_bundled_sample(self):
        self.compare(sample_bytes(), [])

    def test_noisy_dumps_under_several_layouts(self):
        cases = [
            ([], layout(), 0x10000),
            (["/v:2"], layout(excave=0x1003, coldata=0x24FA), 0x10000),
            (["/o:2"], layout(origin=2), 65538),
            (["/b:0801"], layout(base=0x0801), 17858),
            (["/l:ffff"], layout(lattice=0xFFFF), 0x10000),  # lattice outside: no boxes
        ]
        for seed, (args, lay, length) in enumerate(cases, start=11):
            with self.subTest(args=args):
                dump = scene_dump(seed, length=length, lay=lay, colours=[0x3A, 0x97, 0xFE],
                                  boxes=BOXES, inner_boxes=INNER)
                self.compare(dump, args)


if __name__ == "__main__":
    unittest.main()
