"""The bitmap the program writes: headers, palette, cells and out-boxes."""

import struct
import unittest

from quorvex_e2e import (
    BMP_SIZE,
    CREATING,
    PALETTE_FILE_BYTES,
    PIXEL_OFFSET,
    SUCCESS,
    QuorvexTestCase,
    blank_dump,
    border_tiles,
    cell_rows,
    decode_pixels,
    encode_bmp,
    layout,
    mapping_line,
    opened_lines,
    paint_frame,
    put,
    reference_bmp,
    scene_dump,
    set_tile,
)

V1 = layout()


def charset_all(row_byte):
    return bytes([row_byte]) * 2048


def render(test, dump, args=()):
    """Run on the dump; assert a successful run and return the bitmap."""
    ws = test.workspace()
    ws.write("in.bin", dump)
    res = ws.run(*args, "in.bin", "out.bmp")
    test.assertEqual(res.stderr, b"")
    test.assertEqual(res.status, 0, res.stdout)
    test.assertTrue(res.stdout.endswith(CREATING + SUCCESS), res.stdout)
    return ws.read("out.bmp")


class BitmapHeaderTest(QuorvexTestCase):
    def test_header_fields(self):
        data = render(self, blank_dump())
        self.assertEqual(len(data), BMP_SIZE)
        fields = [
            # (name, offset, struct format, value)
            ("bfType", 0, "2s", b"BM"),
            ("bfSize", 2, "<I", 112758),
            ("bfReserved1", 6, "<H", 0),
            ("bfReserved2", 8, "<H", 0),
            ("bfOffBits", 10, "<I", 118),
            ("biSize", 14, "<I", 40),
            ("biWidth", 18, "<i", 640),
            ("biHeight", 22, "<i", -352),
            ("biPlanes", 26, "<H", 1),
            ("biBitCount", 28, "<H", 4),
            ("biCompression", 30, "<I", 0),
            ("biSizeImage", 34, "<I", 0),
            ("biXPelsPerMeter", 38, "<i", 0),
            ("biYPelsPerMeter", 42, "<i", 0),
            ("biClrUsed", 46, "<I", 16),
            ("biClrImportant", 50, "<I", 0),
        ]
        for name, offset, fmt, value in fields:
            with self.subTest(field=name):
                self.assertEqual(struct.unpack_from(fmt, data, offset)[0], value)
        self.assertEqual(data[54:118], PALETTE_FILE_BYTES, "C64 palette")
        # the whole cave is blank: every pixel black
        self.assertEqual(data[PIXEL_OFFSET:], bytes(BMP_SIZE - PIXEL_OFFSET))

    def test_existing_output_is_replaced(self):
        for old in [b"\xAA" * 200000, b"\x55" * 7, b""]:
            with self.subTest(old_length=len(old)):
                ws = self.workspace()
                ws.write("in.bin", blank_dump())
                ws.write("out.bmp", old)
                res = ws.run("in.bin", "out.bmp")
                self.assertRun(
                    res,
                    opened_lines(ws.full_path("in.bin"), 65536) + mapping_line(0, 0x10000)
                    + CREATING + SUCCESS,
                    0,
                )
                data = ws.read("out.bmp")
                self.assertEqual(len(data), BMP_SIZE)
                self.assertEqual(data[:118], encode_bmp([[0] * 640] * 352)[:118])
                self.assertEqual(data[118:], bytes(BMP_SIZE - 118))


class CellDrawingTest(QuorvexTestCase):
    """Cells worked out by hand."""

    def test_pair_pattern_with_colour_reduction(self):
        # Every row of every character is 0x1B: pairs 00, 01, 10, 11 paint the
        # four bytes of each cell row with colour entries 0 to 3. Entries 1
        # and 2 keep their low 4 bits, entry 3 its low 3 bits.
        cases = [
            ((1, 2, 3), b"\x00\x11\x22\x33"),
            ((26, 0x1F, 15), b"\x00\xAA\xFF\x77"),
            ((0xF0, 0x81, 8), b"\x00\x00\x11\x00"),
            ((0x10, 0x2E, 9), b"\x00\x00\xEE\x11"),
            ((0xFF, 0xFF, 0xFF), b"\x00\xFF\xFF\x77"),
            ((0x0B, 0x0C, 0x06), b"\x00\xBB\xCC\x66"),
        ]
        for colours, row in cases:
            with self.subTest(colours=colours):
                dump = blank_dump()
                put(dump, V1, V1["chardata"], charset_all(0x1B))
                put(dump, V1, V1["coldata"], colours)
                data = render(self, dump)
                self.assertEqual(data[PIXEL_OFFSET:], row * (80 * 352))

    def test_row_bytes_of_one_character(self):
        # Entries [0, 2, 5, 14 -> 6]; character 1 drawn at cell (0, 0).
        rows = [0x00, 0xFF, 0x55, 0xAA, 0x1B, 0xE4, 0x0F, 0xF0]
        want = [
            b"\x00\x00\x00\x00",
            b"\x66\x66\x66\x66",
            b"\x22\x22\x22\x22",
            b"\x55\x55\x55\x55",
            b"\x00\x22\x55\x66",
            b"\x66\x55\x22\x00",
            b"\x00\x00\x66\x66",
            b"\x66\x66\x00\x00",
        ]
        dump = blank_dump()
        put(dump, V1, V1["coldata"], [2, 5, 14])
        put(dump, V1, V1["chardata"] + 8, rows)
        # code 255 is the last 8 bytes of the set: one solid entry-1 row each
        put(dump, V1, V1["chardata"] + 8 * 255, [0x55] * 8)
        put(dump, V1, V1["excave"], [1])
        put(dump, V1, V1["excave"] + 80 * 43 + 79, [255])
        put(dump, V1, V1["excave"] + 80 * 7 + 13, [1])
        # the byte after the cave must not matter: it would be cell (0, 44)
        put(dump, V1, V1["excave"] + 3520, [1])
        data = render(self, dump)
        self.assertEqual(cell_rows(data, 0, 0), want)
        self.assertEqual(cell_rows(data, 13, 7), want)
        self.assertEqual(cell_rows(data, 79, 43), [b"\x22" * 4] * 8)
        self.assertEqual(cell_rows(data, 1, 0), [b"\x00" * 4] * 8)
        self.assertEqual(cell_rows(data, 0, 1), [b"\x00" * 4] * 8)
        # nothing else drawn
        pix = decode_pixels(data)
        lit = {(x // 8, y // 8) for y in range(352) for x in range(640) if pix[y][x]}
        self.assertEqual(lit, {(0, 0), (13, 7), (79, 43)})


class OutBoxTest(QuorvexTestCase):
    """Border tiles coded 4 or 5 are outlined in white; tiles one step inside
    the border, and other codes, are not."""

    MARKED = {
        (0, 0): 4, (39, 0): 5, (0, 21): 5, (39, 21): 4,   # corners
        (7, 0): 5, (20, 21): 4, (0, 10): 4, (39, 11): 5,  # edges
    }
    UNMARKED = {
        (1, 1): 4, (38, 1): 5, (1, 20): 5, (38, 20): 4,   # one tile inside corners
        (20, 1): 4, (20, 20): 5, (1, 10): 5, (38, 11): 4,  # one tile inside edges
        (5, 0): 3, (6, 0): 6, (8, 21): 0x84, (0, 5): 0x14, (39, 5): 0xFF,  # other codes
    }

    def test_boxes_on_a_blank_cave(self):
        dump = blank_dump()
        for (c, r), code in list(self.MARKED.items()) + list(self.UNMARKED.items()):
            set_tile(dump, V1, c, r, code)
        data = render(self, dump)
        want = [[0] * 640 for _ in range(352)]
        for c, r in self.MARKED:
            paint_frame(want, c, r)
        self.assertPicture(data, encode_bmp(want))
        # the corner box by hand: white is 0x11, the inside stays black
        top_left = data[PIXEL_OFFSET:]
        for y in range(16):
            row = top_left[y * 320:y * 320 + 8]
            if y in (0, 1, 14, 15):
                self.assertEqual(row, b"\x11" * 8, "pixel row %d" % y)
            else:
                self.assertEqual(row, b"\x11" + b"\x00" * 6 + b"\x11", "pixel row %d" % y)

    def test_every_border_tile(self):
        # All 120 border tiles are looked at, each once.
        dump = blank_dump()
        for i, (c, r) in enumerate(border_tiles()):
            set_tile(dump, V1, c, r, 4 + i % 2)
        data = render(self, dump)
        want = [[0] * 640 for _ in range(352)]
        for c, r in border_tiles():
            paint_frame(want, c, r)
        self.assertPicture(data, encode_bmp(want))

    def test_box_keeps_the_character_inside(self):
        # A box over drawn cells replaces only the outline's bytes.
        dump = blank_dump()
        put(dump, V1, V1["chardata"], charset_all(0xFF))
        put(dump, V1, V1["coldata"], [0, 0, 2])
        set_tile(dump, V1, 0, 0, 4)
        data = render(self, dump)
        cell = cell_rows(data, 0, 0) + cell_rows(data, 0, 1)
        self.assertEqual(cell[0], b"\x11" * 4)
        self.assertEqual(cell[1], b"\x11" * 4)
        for y in range(2, 14):
            self.assertEqual(cell[y], b"\x11\x22\x22\x22", "pixel row %d" % y)
        self.assertEqual(cell_rows(data, 2, 0), [b"\x22" * 4] * 8)


class ReferencePictureTest(QuorvexTestCase):
    """Whole pictures of noisy dumps against the pixel-by-pixel reference."""

    BOXES = [((0, 0), 4), ((39, 0), 5), ((0, 21), 5), ((39, 21), 4), ((17, 0), 4),
             ((3, 21), 5), ((0, 9), 5), ((39, 14), 4)]
    INNER = [((1, 1), 4), ((38, 20), 5), ((1, 12), 4), ((30, 20), 5), ((25, 1), 4)]

    # (switches, layout they give, dump seed, file length, colour bytes,
    # tiles one step inside the border coded 4/5 as well)
    CASES = [
        ([], layout(), 1, 0x10000, [0x3A, 0x97, 0xFE], True),
        # /v:2 /x:4003: the cave is read at $4003 but the colours at $24fa.
        (["/v:2", "/x:4003"], layout(excave=0x4003, coldata=0x24FA), 2, 0x10000,
         [0x21, 0x4C, 0xE3], False),
        (["/v:2"], layout(excave=0x1003, coldata=0x24FA), 3, 0x10000, [0x1F, 0x2D, 0x0B], True),
        (["/o:2"], layout(origin=2), 4, 65538, [0x15, 0x6E, 0x74], False),
        (["/b:0801"], layout(base=0x0801), 5, 17858, [0xC8, 0x0D, 0x99], True),
        (["/b:1000", "/o:10", "/x:8000", "/c:7ffd", "/g:2000", "/l:a000"],
         layout(base=0x1000, origin=0x10, excave=0x8000, coldata=0x7FFD, chardata=0x2000,
                lattice=0xA000),
         6, 0x10 + 0xB000, [0x0E, 0xF6, 0x3C], True),
        # The cave from $fff0 runs 3504 bytes past $ffff, read on in the file.
        (["/x:fff0"], layout(excave=0xFFF0), 7, 0xFFF0 + 3520, [0x44, 0x55, 0x66], False),
    ]

    def test_layouts(self):
        for args, lay, seed, length, colours, inner in self.CASES:
            with self.subTest(args=args):
                dump = scene_dump(seed, length=length, lay=lay, colours=colours,
                                  boxes=self.BOXES, inner_boxes=self.INNER if inner else ())
                data = render(self, dump, args)
                self.assertPicture(data, reference_bmp(bytes(dump), lay))


if __name__ == "__main__":
    unittest.main()
