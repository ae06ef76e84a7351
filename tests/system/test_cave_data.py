"""What the outputs chosen by name hold, made by the real program: the
sample's text map, JSON and cave file byte for byte as expected/ holds them,
its PNG read back by Pillow pixel for pixel the BMP, and every fixture's
snapshot the sample's PNG, with the text map of the lattice its RAM holds
(the earlier sample's). The same bytes natively, under Wine and under node.
"""

import gzip
import hashlib
import io
import json
import os
import unittest

from quorvex_e2e import CREATING, SUCCESS, DumpTestCase, ROOT, mapping_line, opened_lines, \
    earlier_sample_bytes, sample_bytes

try:
    from PIL import Image
except ImportError:  # pragma: no cover - depends on the machine
    Image = None

EXPECTED = os.path.join(os.path.dirname(os.path.abspath(__file__)), "expected")
FIXTURES = os.path.join(ROOT, "tests", "fixtures")
LATTICE = slice(0x0850, 0x0850 + 880)

# The PNG of the sample: the same bytes from every build (zlib 1.2.13's
# deflate everywhere).
SAMPLE_PNG_SHA256 = "07bcde5451404bc7534c8b080c4a62633edb6f57db94da3678e20e5b0a19ccff"

# Every snapshot the fixtures' MANIFEST.md files list, read with no switch.
FIXTURE_FILES = [
    ("vice", "3.10-x64sc.vsf.gz"),
    ("vice", "3.8-x64.vsf.gz"),
    ("vice", "2.4-x64.vsf.gz"),
    ("vice", "3.10-x64sc-save.prg.gz"),
    ("fan", "x64sc.vsz"),
    ("fan", "x128_c64mode.vsf.gz"),
    ("fan", "frodo4_sc.snap.gz"),
]


def map_char(code):
    """The text map's character of a lattice code, from the game's element
    codes and the BDCFF letters."""
    letters = {0x00: " ", 0x01: ".", 0x02: "w", 0x03: "M", 0x04: "X", 0x05: "%", 0x06: "E",
               0x07: "W", 0x25: "P"}
    ranges = [(0x08, "QoOqQoOq"), (0x10, "rrRRddDD"), (0x1B, "*****+++++"), (0x26, "&&&"),
              (0x2A, "xx"), (0x30, "cCbBcCbB@@aa")]
    for first, chars in ranges:
        if first <= code < first + len(chars):
            return chars[code - first]
    return letters.get(code, "?")


def model_map(lattice):
    return ["".join(map_char(c) for c in lattice[40 * r:40 * r + 40]) for r in range(22)]


def model_counts(lattice):
    """The JSON's counts of a lattice, counted here by code."""
    def count(*codes):
        return sum(1 for c in lattice if c in codes)

    def facing(base):
        # The codes facing left, up, right and down, and their scanned twins.
        order = {"left": 0, "up": 1, "right": 2, "down": 3} if base == 0x08 else \
            {"down": 0, "left": 1, "up": 2, "right": 3}
        out = {k: count(base + i, base + 4 + i) for k, i in order.items()}
        out["total"] = sum(out.values())
        return {k: out[k] for k in ("total", "left", "up", "right", "down")}

    border = [c for i, c in enumerate(lattice)
              if i < 40 or i >= 21 * 40 or i % 40 in (0, 39)]
    unused = [{"code": c, "column": i % 40, "row": i // 40} for i, c in enumerate(lattice)
              if map_char(c) == "?"]
    return {
        "diamonds": count(0x14, 0x15, 0x16, 0x17),
        "diamondsFalling": count(0x16, 0x17),
        "boulders": count(0x10, 0x11, 0x12, 0x13),
        "bouldersFalling": count(0x12, 0x13),
        "fireflies": facing(0x08),
        "butterflies": facing(0x30),
        "amoeba": count(0x3A, 0x3B),
        "magicWall": count(0x03),
        "growingWall": count(0x2A, 0x2B),
        "explosionsToSpace": count(*range(0x1B, 0x20)),
        "explosionsToDiamonds": count(*range(0x20, 0x25)),
        "outBoxesOpen": count(0x05),
        "outBoxesClosed": count(0x04),
        "outBoxesOnBorder": sum(1 for c in border if c in (4, 5)),
        "inBoxes": count(0x25),
        "rockfords": count(0x26, 0x27, 0x28, 0x38, 0x39),
        "unused": unused,
    }


def read_expected(name):
    with open(os.path.join(EXPECTED, name), "rb") as f:
        return f.read()


def fixture_bytes(folder, name):
    with open(os.path.join(FIXTURES, folder, name), "rb") as f:
        return f.read()


class SampleOutputs(DumpTestCase):
    """The bundled sample, run as sample.bin."""

    DUMP = sample_bytes()

    def make(self, output, input_name="sample.bin", dump=None):
        data = self.DUMP if dump is None else dump
        self.ws.write(input_name, data)
        res = self.run_quorvex(input_name, output)
        self.assertRun(res, opened_lines(self.ws.full_path(input_name), len(data)) +
                       mapping_line(0, len(data)) + CREATING + SUCCESS, 0)
        return self.ws.read(output)

    def test_text_json_and_cave_file_are_the_expected_bytes(self):
        for output, expected in [("cave.txt", "sample.txt"), ("cave.json", "sample.json"),
                                 ("cave.bd", "sample.bd")]:
            with self.subTest(output=output):
                self.assertEqual(self.make(output).decode("ascii"),
                                 read_expected(expected).decode("ascii"))

    def test_the_expected_files_show_the_sample_lattice(self):
        lattice = self.DUMP[LATTICE]
        text = read_expected("sample.txt").decode("ascii").split("\n")
        self.assertEqual(text[:22], model_map(lattice))
        self.assertEqual(text[22], "")
        # The sample's live cave is its cave C, level 2, eight tiles on from
        # its start (samples/make_sample.cpp): Rockford three tiles up from the
        # in-box, digging, a firefly and a butterfly one tile on.
        self.assertEqual(text[23], "Cave: Cave C, level 2 (872 of 880 tiles as at its start)")
        data = json.loads(read_expected("sample.json"))
        self.assertEqual((data["formatVersion"], data["width"], data["height"],
                          data["gameVersion"]), (2, 40, 22, 1))
        self.assertEqual(data["map"], model_map(lattice))
        self.assertEqual([c for row in data["codes"] for c in row], list(lattice))
        self.assertEqual({k: data["definition"][k] for k in ("name", "level", "tilesAsAtStart")},
                         {"name": "Cave C", "level": 2, "tilesAsAtStart": 872})
        self.assertEqual(data["counts"], model_counts(lattice))
        self.assertEqual(data["rockford"], {"column": 3, "row": 2, "appearing": False})
        self.assertEqual(data["rockfords"], [data["rockford"]])
        self.assertEqual(data["inBoxes"], [])
        self.assertEqual(data["exits"], [
            {"column": 39, "row": 16, "open": False, "onBorder": True},
            {"column": 34, "row": 18, "open": True, "onBorder": False}])
        self.assertEqual(data["colours"], [{"code": 8, "name": "Orange"},
                                           {"code": 12, "name": "Gray2"},
                                           {"code": 3, "name": "Cyan"}])
        cave = read_expected("sample.bd").decode("ascii").split("\n")
        rows = cave[cave.index("[map]") + 1:cave.index("[/map]")]
        # The cave file's map: Rockford and the open out-box their map codes.
        self.assertEqual(rows, model_map(lattice))
        self.assertEqual(cave[:9], ["[BDCFF]", "Version=0.5", "[game]", "Name=sample.bin",
                                    "[mapcodes]", "Length=1", "%=OUTBOXopen", "@=GUY",
                                    "[/mapcodes]"])

    def test_the_readme_shows_the_sample_text_as_it_is(self):
        with open(os.path.join(ROOT, "README.md"), encoding="utf-8") as f:
            readme = f.read()
        blocks = [part.split("```", 1)[0] for part in readme.split("```text\n")[1:]]
        self.assertGreaterEqual(len(blocks), 2)
        text = read_expected("sample.txt").decode("ascii")
        for block in blocks:
            self.assertIn(block, text)

    def test_the_png_is_the_bmp_pixel_for_pixel(self):
        png = self.make("cave.png")
        self.assertEqual(hashlib.sha256(png).hexdigest(), SAMPLE_PNG_SHA256)
        self.assertLessEqual(len(png), 16 * 1024)
        bmp = self.make("cave.bmp")
        self.assertEqual(bmp, self.reference_picture())
        if Image is None:
            self.skipTest("Pillow (python3-pil) is not installed; PNG decoding not checked")
        with Image.open(io.BytesIO(png)) as decoded, Image.open(io.BytesIO(bmp)) as picture:
            self.assertEqual((decoded.format, decoded.mode, decoded.size), ("PNG", "P", (640, 352)))
            self.assertEqual(decoded.getpalette()[:48], picture.getpalette()[:48])
            self.assertEqual(list(decoded.getdata()), list(picture.getdata()))

    def test_every_code_in_the_text_map_and_the_json(self):
        # Codes 0 to 255 over the lattice, three and a half times round.
        dump = bytearray(self.DUMP)
        dump[LATTICE] = bytes(i % 256 for i in range(880))
        dump = bytes(dump)
        lattice = dump[LATTICE]
        text = self.make("cave.txt", "codes.bin", dump).decode("ascii").split("\n")
        self.assertEqual(text[:22], model_map(lattice))
        data = json.loads(self.make("cave.json", "codes.bin", dump))
        self.assertEqual(data["map"], model_map(lattice))
        self.assertEqual(data["counts"], model_counts(lattice))
        self.assertIn("Unused codes: %d\n  $18 at column 24, row 0\n" % len(
            model_counts(lattice)["unused"]), "\n".join(text))


class FixtureOutputs(DumpTestCase):
    """The snapshots that real emulators wrote with the earlier sample in
    their RAM (tests/fixtures/earlier-sample): the same picture, so the same
    PNG, and the text map of the lattice they hold."""

    DUMP = earlier_sample_bytes()

    def run_to(self, name, data, output):
        self.ws.write(name, data)
        res = self.run_quorvex(name, output)
        self.assertEqual(res.status, 0, res.stdout)
        self.assertTrue(res.stdout.endswith(CREATING + SUCCESS), res.stdout)
        return self.ws.read(output)

    def test_every_fixture_gives_the_sample_png_and_its_own_lattice(self):
        ram = gzip.decompress(fixture_bytes("vice", "3.10-x64sc.vsf.gz"))[0xD1:0xD1 + 0x10000]
        earlier = model_map(ram[LATTICE])
        self.assertNotEqual(earlier, model_map(self.DUMP[LATTICE]))
        sample_png = self.run_to("sample.bin", self.DUMP, "sample.png")
        for folder, name in FIXTURE_FILES:
            with self.subTest(fixture=name):
                data = fixture_bytes(folder, name)
                self.assertEqual(self.run_to(name, data, "cave.png"), sample_png)
                text = self.run_to(name, data, "cave.txt").decode("ascii").split("\n")
                self.assertEqual(text[:22], earlier)


if __name__ == "__main__":
    unittest.main()
