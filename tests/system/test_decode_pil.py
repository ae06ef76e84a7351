"""The bitmap read back by an independent decoder (Pillow)."""

import unittest

from quorvex_e2e import (
    CREATING,
    PALETTE_RGB,
    SUCCESS,
    QuorvexTestCase,
    blank_dump,
    layout,
    put,
    set_tile,
)

try:
    from PIL import Image
except ImportError:  # pragma: no cover - depends on the machine
    Image = None

V1 = layout()


@unittest.skipIf(Image is None, "Pillow (python3-pil) is not installed; BMP decoding not checked")
class PillowDecodeTest(QuorvexTestCase):
    def make(self, colours, boxes=()):
        """Row 0 of the cave shows character 1 (rows 0x1B: entries 0, 1, 2, 3
        across each cell); every other row character 0 (blank)."""
        dump = blank_dump()
        put(dump, V1, V1["chardata"] + 8, [0x1B] * 8)
        put(dump, V1, V1["excave"], [1] * 80)
        put(dump, V1, V1["coldata"], colours)
        for c, r in boxes:
            set_tile(dump, V1, c, r, 4)
        ws = self.workspace()
        ws.write("in.bin", dump)
        res = ws.run("in.bin", "out.bmp")
        self.assertEqual(res.status, 0, res.stdout)
        self.assertTrue(res.stdout.endswith(CREATING + SUCCESS))
        im = Image.open(ws.path("out.bmp"))
        im.load()
        return im

    def test_size_palette_and_colours(self):
        # Six runs show all 16 colours: entry 3 is cut to 3 bits.
        triples = [(1, 2, 3), (4, 5, 6), (8, 9, 7), (10, 11, 15), (12, 13, 0), (14, 15, 8)]
        for c1, c2, c3 in triples:
            with self.subTest(colours=(c1, c2, c3)):
                im = self.make([c1, c2, c3])
                self.assertEqual(im.format, "BMP")
                self.assertEqual(im.size, (640, 352))
                self.assertEqual(im.mode, "P")
                pal = im.getpalette()[:48]
                self.assertEqual([tuple(pal[i:i + 3]) for i in range(0, 48, 3)], PALETTE_RGB)
                rgb = im.convert("RGB")
                for col in (0, 41, 79):
                    for y in (0, 7):
                        x = 8 * col
                        got = [rgb.getpixel((x + dx, y)) for dx in range(8)]
                        want = [PALETTE_RGB[0]] * 2 + [PALETTE_RGB[c1]] * 2 \
                            + [PALETTE_RGB[c2]] * 2 + [PALETTE_RGB[c3 & 7]] * 2
                        self.assertEqual(got, want, "cell (%d, 0), pixel row %d" % (col, y))
                # top-down: the drawn row is at the top, the bottom is blank
                self.assertEqual(rgb.getpixel((2, 8)), PALETTE_RGB[0])
                self.assertEqual(rgb.getpixel((2, 351)), PALETTE_RGB[0])

    def test_out_box_is_white(self):
        im = self.make([2, 2, 2], boxes=[(39, 21), (0, 10)]).convert("RGB")
        white, black = (255, 255, 255), (0, 0, 0)
        # bottom-right corner box: pixels 624..639 x 336..351
        for x, y in [(639, 351), (624, 336), (625, 340), (638, 345), (630, 350)]:
            self.assertEqual(im.getpixel((x, y)), white, (x, y))
        for x, y in [(626, 338), (637, 349), (623, 340), (630, 335)]:
            self.assertEqual(im.getpixel((x, y)), black, (x, y))
        # left edge box of tile (0, 10): pixels 0..15 x 160..175
        self.assertEqual(im.getpixel((0, 160)), white)
        self.assertEqual(im.getpixel((15, 175)), white)
        self.assertEqual(im.getpixel((8, 168)), black)


if __name__ == "__main__":
    unittest.main()
