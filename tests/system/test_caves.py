"""quorvex-caves and the live cave named by quorvex, on the caves fixture
(tests/fixtures/caves: a memory image with a cave table, a cave editor's
100 maps of it and its own game file), so that every map and value is
compared with what an independent reader made of the same bytes.

The live cave of a case is put into the image by the case itself: the
editor's map of one cave and level as the lattice, with the tiles a case
changes, and an expanded cave, a character set and colours of its own.
"""

import gzip
import json
import os
import random
import re
import unittest

from quorvex_e2e import CREATING, SUCCESS, ROOT, QuorvexTestCase, caves_exe_path, \
    mapping_line, opened_lines, run_program
from test_cave_data import map_char

try:
    from PIL import Image
except ImportError:  # pragma: no cover - depends on the machine
    Image = None

CAVES = os.path.join(ROOT, "tests", "fixtures", "caves")
PLAY_ORDER = ["Cave A", "Cave B", "Cave C", "Cave D", "Intermission 1",
              "Cave E", "Cave F", "Cave G", "Cave H", "Intermission 2",
              "Cave I", "Cave J", "Cave K", "Cave L", "Intermission 3",
              "Cave M", "Cave N", "Cave O", "Cave P", "Intermission 4"]
COLOURS = ["Black", "White", "Red", "Cyan", "Purple", "Green", "Blue", "Yellow", "Orange",
           "Brown", "LightRed", "Gray1", "Gray2", "LightGreen", "LightBlue", "Gray3"]
# The fixture's map letters as the game's element codes (its MANIFEST).
LETTER_CODES = {" ": 0x00, ".": 0x01, "w": 0x02, "M": 0x03, "X": 0x04, "Y": 0x05, "E": 0x06,
                "W": 0x07, "Q": 0x08, "o": 0x09, "O": 0x0A, "q": 0x0B, "r": 0x10, "R": 0x12,
                "d": 0x14, "D": 0x16, "P": 0x25, "x": 0x2A, "c": 0x30, "C": 0x31, "b": 0x32,
                "B": 0x33, "@": 0x38, "a": 0x3A}
LETTER_CODES.update({c: 0x1B + i for i, c in enumerate("jklmn")})
LETTER_CODES.update({c: 0x20 + i for i, c in enumerate("12345")})
LETTER_CODES.update({c: 0x26 + i for i, c in enumerate("678")})

LATTICE, EXCAVE, CHARSET, COLDATA = 0x0850, 0x4003, 0x3000, 0x2413
DEF_POINTERS, DEF_BASE = 0x5806, 0x582E


def fixture(name):
    with gzip.open(os.path.join(CAVES, name), "rb") as f:
        return f.read()


def editor_maps():
    """{("Cave A", 1): [22 rows], ...} as the editor built them."""
    lines = fixture("maps.txt.gz").decode("ascii").split("\n")
    maps = {}
    for i, line in enumerate(lines):
        m = re.fullmatch(r"(.+), level (\d)", line)
        if m:
            maps[(m.group(1), int(m.group(2)))] = lines[i + 1:i + 23]
    return maps


def editor_caves():
    """{"Cave A": {"DiamondsRequired": [...], ...}} from the editor's game file."""
    caves = {}
    cave = None
    for line in fixture("game.bd.gz").decode("ascii").split("\n"):
        line = line.strip()
        if line == "[cave]":
            cave = {}
        elif line.startswith("Name=") and cave is not None and "Name" not in cave:
            cave["Name"] = line[5:]
            caves[cave["Name"]] = cave
        elif "=" in line and cave is not None:
            key, value = line.split("=", 1)
            cave.setdefault(key, value.split())
    return caves


def lattice_of(rows):
    return bytes(LETTER_CODES[c] for row in rows for c in row)


def text_rows(rows):
    """The editor's rows in quorvex's text-map characters."""
    return ["".join(map_char(LETTER_CODES[c]) for c in row) for row in rows]


MAPS = editor_maps()
EDITOR = editor_caves()


class CavesCase(QuorvexTestCase):
    def caves(self, ws, *args, **options):
        return run_program(caves_exe_path(), list(args), cwd=ws.dir, **options)

    def image(self, lattice=None, cave=None, charset=None, colours=b"\x08\x0c\x03"):
        ram = bytearray(fixture("bd1-caves.bin.gz"))
        if lattice is not None:
            ram[LATTICE:LATTICE + 880] = lattice
        if cave is not None:
            ram[EXCAVE:EXCAVE + 3520] = cave
        if charset is not None:
            ram[CHARSET:CHARSET + 2048] = charset
        ram[COLDATA:COLDATA + 3] = colours
        return ram

    def assertReport(self, res, ws, dump, lines, status=0, stream="stdout"):
        """The report: the dump's lines, then the job's."""
        self.assertEqual(getattr(res, stream), opened_lines(ws.full_path(dump), len(ws.read(dump)))
                         + mapping_line(0, 0x10000) + "".join(l + "\n" for l in lines))
        self.assertEqual(res.status, status)


class CompanionOutputsTest(CavesCase):
    def test_text_holds_every_map_the_editor_builds_under_its_heading(self):
        ws = self.workspace()
        ws.write("d.bin", self.image())
        res = self.caves(ws, "d.bin", "caves.txt")
        self.assertReport(res, ws, "d.bin", ["Cave table: 20 of 20 caves read",
                                             "Output created successfully."])
        expected = []
        for name in PLAY_ORDER:
            values = EDITOR[name]
            for level in range(1, 6):
                expected.append("%s, level %d: %s diamonds needed, %s seconds" % (
                    name, level, values["DiamondsRequired"][level - 1],
                    values["CaveTime"][level - 1]))
                expected += text_rows(MAPS[(name, level)])
                expected.append("")
        self.assertEqual(ws.read("caves.txt").decode("ascii").split("\n"), expected)

    def test_json_holds_each_caves_values_maps_and_codes(self):
        ws = self.workspace()
        ws.write("d.bin", self.image())
        self.assertEqual(self.caves(ws, "d.bin", "caves.json").status, 0)
        data = json.loads(ws.read("caves.json"))
        self.assertEqual(data["formatVersion"], 1)
        self.assertEqual([c["name"] for c in data["caves"]], PLAY_ORDER)
        for cave in data["caves"]:
            values = EDITOR[cave["name"]]
            with self.subTest(cave=cave["name"]):
                self.assertEqual(cave["intermission"], values["Intermission"] == ["true"])
                self.assertEqual([cave["diamondValue"], cave["extraDiamondValue"]],
                                 [int(v) for v in values["DiamondValue"]])
                self.assertEqual(cave["amoebaTime"], int(values["AmoebaTime"][0]))
                self.assertEqual(cave["magicWallTime"], int(values["MagicWallTime"][0]))
                # Border, background, then the cave's three colours.
                self.assertEqual([c["name"] for c in cave["colours"]], values["Colors"][2:5])
                self.assertEqual([c["code"] for c in cave["colours"]],
                                 [COLOURS.index(n) for n in values["Colors"][2:5]])
                self.assertEqual([lv["level"] for lv in cave["levels"]], [1, 2, 3, 4, 5])
                for lv in cave["levels"]:
                    rows = MAPS[(cave["name"], lv["level"])]
                    self.assertEqual(lv["diamondsNeeded"],
                                     int(values["DiamondsRequired"][lv["level"] - 1]))
                    self.assertEqual(lv["time"], int(values["CaveTime"][lv["level"] - 1]))
                    self.assertEqual(lv["map"], text_rows(rows))
                    # A code may be one the game marks as moved: the same letter.
                    self.assertEqual(["".join(map_char(c) for c in row) for row in lv["codes"]],
                                     text_rows(rows))

    def test_one_cave_and_one_level_in_each_format(self):
        ws = self.workspace()
        ws.write("d.bin", self.image())
        for args, caves, levels in [
            (["--cave", "g", "--level", "3"], ["Cave G"], [3]),
            (["--cave=I2"], ["Intermission 2"], [1, 2, 3, 4, 5]),
            (["--level=5"], PLAY_ORDER, [5]),
        ]:
            with self.subTest(args=args):
                self.assertEqual(self.caves(ws, *args, "d.bin", "c.json").status, 0)
                data = json.loads(ws.read("c.json"))
                self.assertEqual([c["name"] for c in data["caves"]], caves)
                self.assertEqual([lv["level"] for lv in data["caves"][0]["levels"]], levels)
        # A game file holds all five levels of the one cave.
        self.assertEqual(self.caves(ws, "--cave", "G", "--level", "3", "d.bin", "g.bd").status, 0)
        game = ws.read("g.bd").decode("ascii")
        self.assertEqual(re.findall(r"^Name=(.*)$", game, re.M), ["d.bin", "Cave G"])
        self.assertIn("\nDiamondsRequired=%s\n" % " ".join(EDITOR["Cave G"]["DiamondsRequired"]),
                      game)

    def test_standard_output_takes_the_output_and_standard_error_the_report(self):
        ws = self.workspace()
        ws.write("d.bin", self.image())
        res = self.caves(ws, "--cave", "A", "--level", "1", "d.bin", "-")
        self.assertReport(res, ws, "d.bin", ["Cave table: 20 of 20 caves read",
                                             "Output created successfully."], stream="error_text")
        self.assertEqual(res.stdout.split("\n")[1:23], text_rows(MAPS[("Cave A", 1)]))
        res = self.caves(ws, "--format", "json", "--cave", "P", "d.bin", "-")
        self.assertEqual(res.status, 0)
        self.assertEqual(json.loads(res.stdout)["caves"][0]["name"], "Cave P")
        # The bytes as a file holds them, line ends and a picture alike.
        for fmt, name in [("bd", "game.bd"), ("png", "sheet.png")]:
            res = self.caves(ws, "--format", fmt, "--cave", "A", "d.bin", "-")
            self.assertEqual(res.status, 0)
            self.assertEqual(self.caves(ws, "--cave", "A", "d.bin", name).status, 0)
            self.assertEqual(res.raw, ws.read(name))
            os.remove(ws.path(name))
        self.assertEqual(ws.listing(), ["d.bin"])

    def test_a_raw_dump_placed_by_the_switches_reads_as_the_image(self):
        ws = self.workspace()
        ws.write("d.bin", self.image())
        ws.write("shifted.bin", b"\xAA\xBB" + self.image())
        self.assertEqual(self.caves(ws, "d.bin", "plain.txt").status, 0)
        res = self.caves(ws, "/o:2", "shifted.bin", "shifted.txt")
        self.assertEqual(res.stdout.split("\n")[0], "Parsed option /o with offset $2")
        self.assertEqual(res.status, 0)
        self.assertEqual(ws.read("shifted.txt"), ws.read("plain.txt"))

    def test_the_compressed_fixture_reads_as_the_image(self):
        ws = self.workspace()
        ws.write("d.bin", self.image())
        ws.write("d.bin.gz", fixture_bytes("bd1-caves.bin.gz"))
        self.assertEqual(self.caves(ws, "d.bin", "plain.json").status, 0)
        res = self.caves(ws, "d.bin.gz", "packed.json")
        self.assertEqual(res.status, 0, res.stdout)
        self.assertIn("Reading gzip-compressed memory dump: RAM at offset $0 of 65536 unpacked "
                      "bytes\n", res.stdout)
        self.assertEqual(ws.read("packed.json"), ws.read("plain.json"))


def fixture_bytes(name):
    with open(os.path.join(CAVES, name), "rb") as f:
        return f.read()


class CompanionRefusalsTest(CavesCase):
    def test_refusals_keep_the_existing_file(self):
        ws = self.workspace()
        ws.write("d.bin", self.image())
        ws.write("blank.bin", bytes(0x10000))
        no_table = ("!No cave table of the first game: the bytes at $5f3a are 00 00 00 00, "
                    "not 44 44 48 48!")
        names = "!Output file must end in .bd, .txt, .json or .png (game.bd, caves.txt, " \
                "caves.json, sheet.png)!"
        for args, last in [
            (["blank.bin", "old.txt"], no_table),
            (["d.bin", "old.bmp"], names),
            (["--format", "json", "d.bin", "old.txt"],
             "!--format does not match the output file's name!"),
        ]:
            with self.subTest(args=args):
                ws.write(args[-1], b"keep me")
                res = self.caves(ws, *args)
                self.assertEqual(res.status, 1)
                self.assertEqual(res.stdout.split("\n")[-2], last)
                self.assertEqual(res.stderr, b"")
                self.assertEqual(ws.read(args[-1]), b"keep me")

    def test_command_line_refusals(self):
        ws = self.workspace()
        usage = ["usage: quorvex-caves [options] DUMP OUTPUT",
                 "Try 'quorvex-caves --help' for more.", ""]
        for args, first in [
            (["--level", "6", "d.bin", "x.txt"], "!--level takes a level from 1 to 5!"),
            (["--level"], "!--level takes a level from 1 to 5!"),
            (["--cave", "Q", "d.bin", "x.txt"],
             "!--cave takes a cave's name: A to P, or I1 to I4!"),
            (["--format", "gif", "d.bin", "-"], "!--format takes txt, json, bd or png!"),
            (["--colour", "d.bin", "x.txt"], "!Unknown option '--colour'!"),
            (["d.bin"], "!Must specify both an input and output file!"),
            (["d.bin", "x.txt", "y.txt"], "!Parsing error ('d.bin')!"),
        ]:
            with self.subTest(args=args):
                res = self.caves(ws, *args)
                self.assertEqual((res.stdout.split("\n"), res.status), ([first] + usage, 1))
        self.assertEqual(ws.listing(), [])

    def test_help_and_version(self):
        ws = self.workspace()
        res = self.caves(ws, "--help")
        self.assertEqual(res.status, 0)
        self.assertTrue(res.stdout.startswith("usage: quorvex-caves [options] DUMP OUTPUT\n"))
        self.assertIn("--level N", res.stdout)
        res = self.caves(ws, "--version")
        self.assertEqual((res.stdout, res.status), ("quorvex-caves 0.4\n", 0))

    def test_a_cave_that_cannot_be_read_is_left_out_and_named(self):
        ram = self.image()
        # Cave B's first object made a $0F one, which the first game never holds.
        pointer = ram[DEF_POINTERS + 2] | ram[DEF_POINTERS + 3] << 8
        ram[pointer + DEF_BASE + 32] = 0x0F
        ws = self.workspace()
        ws.write("d.bin", ram)
        res = self.caves(ws, "d.bin", "c.json")
        self.assertEqual(res.status, 0)
        lines = res.stdout.split("\n")
        left_out = [l for l in lines if l.startswith("Cave B")]
        self.assertEqual(len(left_out), 1, res.stdout)
        self.assertIn("Cave table: 19 of 20 caves read", lines)
        names = [c["name"] for c in json.loads(ws.read("c.json"))["caves"]]
        self.assertEqual(names, [n for n in PLAY_ORDER if n != "Cave B"])
        res = self.caves(ws, "--cave", "B", "d.bin", "b.txt")
        self.assertEqual((res.stdout.split("\n")[-2], res.status),
                         ("!Cave B is left out: it could not be read!", 1))
        self.assertFalse(ws.exists("b.txt"))


# The live cave a sheet's case puts in the image: the editor's map of a cave
# and level as the lattice, each element shown by four characters of its
# own, but the first boulder (in reading order) by others, which the sheet
# must not take since the other boulders outnumber it.
FIRST_BOULDER_LOOK = b"\x00\x01\x02\x03"


def live_cave(rows, rng):
    lattice = lattice_of(rows)
    looks = {}
    cave = bytearray(3520)
    first_boulder = True
    for tile, code in enumerate(lattice):
        column, row = tile % 40, tile // 40
        key = map_char(code)
        look = looks.setdefault(key, bytes(rng.sample(range(4, 256), 4)))
        if key == "r" and first_boulder:
            look, first_boulder = FIRST_BOULDER_LOOK, False
        base = 2 * row * 80 + 2 * column
        cave[base:base + 2] = look[0:2]
        cave[base + 80:base + 82] = look[2:4]
    return lattice, bytes(cave), looks


def drawn_tile(charset, chars, colours):
    """A tile's 16 x 16 palette indexes, drawn as the C64 draws multicolour
    characters: each pair of bits one of background (black) and the colours."""
    palette = [0, colours[0] & 15, colours[1] & 15, colours[2] & 7]
    pixels = [[0] * 16 for _ in range(16)]
    for i, code in enumerate(chars):
        for line in range(8):
            bits = charset[code * 8 + line]
            for pair in range(4):
                colour = palette[(bits >> (6 - 2 * pair)) & 3]
                y = (i // 2) * 8 + line
                x = (i % 2) * 8 + 2 * pair
                pixels[y][x] = pixels[y][x + 1] = colour
    return pixels


@unittest.skipIf(Image is None, "needs Pillow (apt-get install python3-pil)")
class SheetTest(CavesCase):
    def test_the_sheet_shows_the_learned_graphics_and_boxes_the_rest(self):
        rng = random.Random(34)
        rows = MAPS[("Cave F", 1)]
        lattice, cave, looks = live_cave(rows, rng)
        charset = bytes(rng.randrange(256) for _ in range(2048))
        ws = self.workspace()
        ws.write("d.bin", self.image(lattice, cave, charset))
        res = self.caves(ws, "--cave", "F", "d.bin", "sheet.png")
        self.assertEqual(res.status, 0, res.stdout)
        held = {map_char(c) for c in lattice}
        lines = res.stdout.split("\n")
        self.assertIn("Sheet of level 1: Cave F", lines)
        unlearned = [l for l in lines if l.startswith("Not learned from the live cave")]
        self.assertEqual(len(unlearned), 1)
        self.assertTrue({"r", "P", "a"} <= held and "@" not in held)
        for name, letter in [("in-box", "P"), ("amoeba", "a"), ("Rockford", "@")]:
            self.assertEqual("%s (%s)" % (name, letter) in unlearned[0], letter not in held,
                             unlearned[0])

        picture = Image.open(ws.path("sheet.png"))
        colours = [COLOURS.index(n) for n in EDITOR["Cave F"]["Colors"][2:5]]
        pixels = picture.load()
        # The cave's panel starts below its heading, 16 pixels in and 16 down
        # and a 24-pixel band for the heading.
        left, top = 16, 16 + 24
        for tile, code in enumerate(lattice):
            column, row = tile % 40, tile // 40
            key = map_char(code)
            tile_pixels = [[pixels[left + 16 * column + x, top + 16 * row + y]
                            for x in range(16)] for y in range(16)]
            if key == "r":
                # The boulder's look of most tiles, not the first row's.
                expected = drawn_tile(charset, looks["r"], colours)
                self.assertEqual(tile_pixels, expected, (column, row))
            elif key in ("W", ".", "d"):
                self.assertEqual(tile_pixels, drawn_tile(charset, looks[key], colours))
        self.assertEqual(picture.size[0], 16 + 640 + 16)

    def test_without_a_live_cave_every_element_but_space_is_boxed(self):
        ws = self.workspace()
        ws.write("d.bin", self.image())
        res = self.caves(ws, "--level", "2", "d.bin", "sheet.png")
        self.assertEqual(res.status, 0)
        self.assertIn("Sheet of level 2: " + ", ".join(PLAY_ORDER), res.stdout.split("\n"))
        picture = Image.open(ws.path("sheet.png"))
        self.assertEqual(picture.size[0], 16 + 5 * (640 + 16))
        # Cave A's top-left tile is steel wall, not learned: a grey box.
        pixels = picture.load()
        self.assertEqual([pixels[16 + x, 40] for x in range(16)], [12] * 16)
        # Intermission 1, fifth in the first row, shows its 20 x 12 corner
        # only: tiles there, none right of it or below it.
        left, top = 16 + 4 * (640 + 16), 40
        corner = {pixels[left + x, top + y] for x in range(320) for y in range(192)}
        beside = {pixels[left + x, top + y] for x in range(320, 640) for y in range(352)}
        below = {pixels[left + x, top + y] for x in range(320) for y in range(192, 352)}
        self.assertIn(12, corner)
        self.assertEqual((beside, below), ({0}, {0}))


class LiveCaveNameTest(CavesCase):
    """quorvex names the live cave in its text map, JSON and cave file."""

    def quorvex(self, ws, *args):
        from quorvex_e2e import run_quorvex
        return run_quorvex(list(args), cwd=ws.dir)

    def changed_cave_b(self):
        """Cave B, level 3 with 13 tiles changed: three of its diamonds gone
        (two to space, one to dirt), ten other tiles made space, and its
        in-box hatched into Rockford."""
        rows = [list(r) for r in MAPS[("Cave B", 3)]]
        diamonds = [(c, r) for r in range(22) for c in range(40) if rows[r][c] == "d"]
        start_diamonds = sum(r.count("d") + r.count("D") for r in rows)
        others = [(c, r) for r in range(1, 21) for c in range(1, 39)
                  if rows[r][c] not in "dDP "]
        for c, r in diamonds[:2]:
            rows[r][c] = " "
        rows[diamonds[2][1]][diamonds[2][0]] = "."
        for c, r in others[:10]:
            rows[r][c] = " "
        inbox = [(c, r) for r in range(22) for c in range(40) if rows[r][c] == "P"]
        for c, r in inbox[:1]:
            rows[r][c] = "@"
        changed = 13 + len(inbox[:1])
        return ["".join(r) for r in rows], changed, start_diamonds

    def test_a_clear_match_names_the_cave_and_a_cave_file_that_plays_on(self):
        rows, changed, start_diamonds = self.changed_cave_b()
        ws = self.workspace()
        ws.write("d.bin", self.image(lattice_of(rows)))
        tiles = 880 - changed
        self.assertEqual(self.quorvex(ws, "d.bin", "cave.txt").status, 0)
        text = ws.read("cave.txt").decode("ascii").split("\n")
        self.assertEqual(text[22:24], ["", "Cave: Cave B, level 3 (%d of 880 tiles as at its "
                                           "start)" % tiles])

        values = EDITOR["Cave B"]
        need = int(values["DiamondsRequired"][2])
        self.assertEqual(self.quorvex(ws, "d.bin", "cave.json").status, 0)
        data = json.loads(ws.read("cave.json"))
        self.assertEqual(data["definition"], {
            "name": "Cave B", "level": 3, "tilesAsAtStart": tiles, "diamondsNeeded": need,
            "time": int(values["CaveTime"][2])})
        self.assertEqual((data["formatVersion"], data["gameVersion"]), (2, 1))
        self.assertEqual([c for row in data["codes"] for c in row], list(lattice_of(rows)))
        # Rockford himself and Rockford appearing (the fixture's 6 to 8).
        self.assertEqual(data["rockfords"], [
            {"column": c, "row": r, "appearing": rows[r][c] != "@"}
            for r in range(22) for c in range(40) if rows[r][c] in "@678"])
        self.assertEqual(data["inBoxes"], [{"column": c, "row": r} for r in range(22)
                                           for c in range(40) if rows[r][c] == "P"])

        self.assertEqual(self.quorvex(ws, "d.bin", "cave.bd").status, 0)
        bd = ws.read("cave.bd").decode("ascii")
        now = start_diamonds - 3
        required = min(max(0, need - 3), now)
        self.assertIn("\n[cave]\nName=Cave B, level 3\nSize=40 22\nEngine=BD1\n", bd)
        self.assertIn("\nCaveTime=%s\nDiamondsRequired=%d\nDiamondValue=%s\nRemark=" % (
            values["CaveTime"][2], required, " ".join(values["DiamondValue"])), bd)
        self.assertIn("\n@=GUY\n[/mapcodes]\n", bd)
        # The cave file's letters: Rockford appearing an in-box, an explosion
        # what it ends as, the open out-box its map code.
        letters = str.maketrans("Y678jklmn12345", "%PPP     ddddd")
        self.assertEqual(bd[bd.index("[map]\n") + 6:bd.index("[/map]")].split("\n")[:22],
                         [r.translate(letters) for r in rows])

    def test_levels_that_build_the_same_map_name_the_lowest(self):
        # Every level of the fixture's Cave D builds one map.
        ws = self.workspace()
        ws.write("d.bin", self.image(lattice_of(MAPS[("Cave D", 4)])))
        self.assertEqual(self.quorvex(ws, "d.bin", "cave.txt").status, 0)
        self.assertEqual(ws.read("cave.txt").decode("ascii").split("\n")[23],
                         "Cave: Cave D, level 1 (880 of 880 tiles as at its start; levels 1, 2, "
                         "3, 4 and 5 build the same map)")

    def test_no_clear_match_or_no_table_names_nothing(self):
        a, b = MAPS[("Cave A", 1)], MAPS[("Cave B", 1)]
        half = a[:11] + b[11:]
        ws = self.workspace()
        ws.write("half.bin", self.image(lattice_of(half)))
        ws.write("blank.bin", bytes(0x10000))
        for dump, line in [
            ("half.bin", r"Cave: not named \(no clear match: Cave [AB], level 1 has \d+ of 880 "
                         r"tiles as at its start, Cave [AB] \d+\)"),
            ("blank.bin", r"Cave: not named \(No cave table of the first game: the bytes at "
                          r"\$5f3a are 00 00 00 00, not 44 44 48 48\)"),
        ]:
            with self.subTest(dump=dump):
                self.assertEqual(self.quorvex(ws, dump, "cave.txt").status, 0)
                self.assertRegex(ws.read("cave.txt").decode("ascii").split("\n")[23], line)
                self.assertEqual(self.quorvex(ws, dump, "cave.json").status, 0)
                self.assertIsNone(json.loads(ws.read("cave.json"))["definition"])
                self.assertEqual(self.quorvex(ws, dump, "cave.bd").status, 0)
                bd = ws.read("cave.bd").decode("ascii")
                self.assertNotIn("CaveTime=", bd)
                self.assertNotIn("DiamondsRequired=", bd)
                self.assertIn("\nRemark=Made from a memory dump; the cave is not named (", bd)

    def test_a_bitmap_run_prints_what_it_printed_before(self):
        rows, _, _ = self.changed_cave_b()
        ws = self.workspace()
        ws.write("d.bin", self.image(lattice_of(rows)))
        res = self.quorvex(ws, "d.bin", "cave.bmp")
        self.assertEqual(res.stdout, opened_lines(ws.full_path("d.bin"), 0x10000) +
                         mapping_line(0, 0x10000) + CREATING + SUCCESS)
        self.assertEqual(res.status, 0)


if __name__ == "__main__":
    unittest.main()
