"""The cave job: its report lines, the dump window, the block checks, the
origin rules and the lattice check."""

import errno
import random
import unittest

from quorvex_e2e import (
    BMP_SIZE,
    CHARSET_FAIL,
    COLOUR_FAIL,
    CREATING,
    EMPTY_INPUT,
    EXCAVE_FAIL,
    LATTICE_WARNING,
    NO_CAVE_HINT,
    ORIGIN_BEYOND,
    SUCCESS,
    QuorvexTestCase,
    blank_dump,
    border_tiles,
    layout,
    mapping_line,
    noise,
    opened_lines,
    reference_bmp,
    scene_dump,
    set_tile,
)

OK = CREATING + SUCCESS


def echo(switch_lines):
    return "".join(line + "\n" for line in switch_lines)


class JobLinesTest(QuorvexTestCase):
    """The exact report of whole runs."""

    def test_default_run_on_a_64k_dump(self):
        ws = self.workspace()
        ws.write("in.bin", blank_dump())
        res = ws.run("in.bin", "out.bmp")
        self.assertRun(
            res,
            opened_lines(ws.full_path("in.bin"), 65536) + "Active mapping : $0000 - $ffff\n" + OK,
            0,
        )
        self.assertEqual(len(ws.read("out.bmp")), BMP_SIZE)

    def test_window_lines(self):
        # (switches, echo, file length, window line, outcome)
        cases = [
            ([], "", 70000, "Active mapping : $0000 - $1116f\n", OK),
            ([], "", 19907, "Active mapping : $0000 - $4dc2\n", OK),
            (
                ["/b:0801"],
                echo(["Parsed option /b with address $0801"]),
                17858,
                "Active mapping : $0801 - $4dc2\n",
                OK,
            ),
            (
                ["/b:0801"],
                echo(["Parsed option /b with address $0801"]),
                100,
                "Active mapping : $0801 - $864\n",
                COLOUR_FAIL,
            ),
            (
                ["/o:2"],
                echo(["Parsed option /o with offset $2"]),
                65538,
                "Active mapping : $0000 - $ffff\n",
                OK,
            ),
            (
                ["/o:10000"],
                echo(["Parsed option /o with offset $10000"]),
                65536,
                "Active mapping : $0000 - $ffff\n",
                OK,
            ),
            # a one-byte window ends where it starts
            ([], "", 1, "Active mapping : $0000 - $0\n", COLOUR_FAIL),
            (
                ["/b:ff"],
                echo(["Parsed option /b with address $00ff"]),
                1,
                "Active mapping : $00ff - $ff\n",
                COLOUR_FAIL,
            ),
        ]
        for args, echo_text, length, window, tail in cases:
            with self.subTest(args=args, length=length):
                ws = self.workspace()
                ws.write("in.bin", blank_dump(length))
                res = ws.run(*args, "in.bin", "out.bmp")
                expected = echo_text + opened_lines(ws.full_path("in.bin"), length) + window + tail
                # A window moved off the blank dump's framed cave shows none.
                moved = args in (["/b:0801"], ["/o:2"]) and tail == OK
                self.assertRun(res, expected, 0 if tail == OK else 1,
                               NO_CAVE_HINT if moved else "")
                self.assertEqual(ws.exists("out.bmp"), tail == OK)

    def test_empty_input(self):
        # the empty check comes before the window, also with an origin
        for args, echo_text in [
            ([], ""),
            (["/o:1"], echo(["Parsed option /o with offset $1"])),
            (["/b:801"], echo(["Parsed option /b with address $0801"])),
        ]:
            with self.subTest(args=args):
                ws = self.workspace()
                ws.write("in.bin", b"")
                res = ws.run(*args, "in.bin", "out.bmp")
                self.assertRun(
                    res, echo_text + opened_lines(ws.full_path("in.bin"), 0) + EMPTY_INPUT, 1
                )
                self.assertFalse(ws.exists("out.bmp"))

    def test_origin_at_or_beyond_the_end(self):
        # An origin equal to the length leaves an empty window (its line
        # wraps below base_addr and the first block check fails); one beyond
        # it has no window at all. Both are refused before any output exists
        # and leave the dump as it was.
        def at_end(window):
            return "Active mapping : %s\n" % window + COLOUR_FAIL

        cases = [
            # (switches, echo lines, file length, report after the open lines)
            (["/o:1000"], ["Parsed option /o with offset $1000"], 0x1000,
             at_end("$0000 - $ffffffff")),
            (["/b:1000", "/o:1000"],
             ["Parsed option /b with address $1000", "Parsed option /o with offset $1000"],
             0x1000, at_end("$1000 - $fff")),
            (["/o:100"], ["Parsed option /o with offset $100"], 0x100,
             at_end("$0000 - $ffffffff")),
            (["/b:1000", "/o:100"],
             ["Parsed option /b with address $1000", "Parsed option /o with offset $100"],
             0x100, at_end("$1000 - $fff")),
            (["/o:1001"], ["Parsed option /o with offset $1001"], 0x1000, ORIGIN_BEYOND),
            (["/o:101"], ["Parsed option /o with offset $101"], 0x100, ORIGIN_BEYOND),
            (["/o:ffff"], ["Parsed option /o with offset $ffff"], 10, ORIGIN_BEYOND),
            (["/o:ffff"], ["Parsed option /o with offset $ffff"], 0x100, ORIGIN_BEYOND),
            (["/o:-1"], ["Parsed option /o with offset $ffffffff"], 0xFFFE, ORIGIN_BEYOND),
            (["/b:2000", "/o:2"], ["Parsed option /b with address $2000",
                                   "Parsed option /o with offset $2"], 1, ORIGIN_BEYOND),
        ]
        for args, echo_lines, length, tail in cases:
            with self.subTest(args=args, length=length):
                ws = self.workspace()
                dump = noise(random.Random(length), length)
                ws.write("in.bin", dump)
                res = ws.run(*args, "in.bin", "out.bmp")
                expected = echo(echo_lines) + opened_lines(ws.full_path("in.bin"), length) + tail
                self.assertRun(res, expected, 1)
                self.assertEqual(ws.listing(), ["in.bin"])
                self.assertEqual(ws.read("in.bin"), dump, "the dump must stay unchanged")


class BlockCheckTest(QuorvexTestCase):
    """Each block passes when it ends exactly at the window's end and fails
    one byte earlier; a block starting below base_addr fails; the checks run
    in the order colour info, character set, expanded cave."""

    # (switches, echo lines, file length, base_addr, outcome)
    CASES = [
        ([], [], 19907, 0, OK),
        ([], [], 19906, 0, EXCAVE_FAIL),
        (["/x:0"], ["Parsed option /x with address $0000"], 14336, 0, OK),
        (["/x:0"], ["Parsed option /x with address $0000"], 14335, 0, CHARSET_FAIL),
        (
            ["/x:0", "/c:1000", "/g:0"],
            ["Parsed option /x with address $0000", "Parsed option /c with address $1000",
             "Parsed option /g with address $0000"],
            4099,
            0,
            OK,
        ),
        (
            ["/x:0", "/c:1000", "/g:0"],
            ["Parsed option /x with address $0000", "Parsed option /c with address $1000",
             "Parsed option /g with address $0000"],
            4098,
            0,
            COLOUR_FAIL,
        ),
        # order: every block is outside, the colour info is named
        ([], [], 100, 0, COLOUR_FAIL),
        # colour info ends exactly at the end, the character set is named
        ([], [], 0x2416, 0, CHARSET_FAIL),
        ([], [], 0x2415, 0, COLOUR_FAIL),
        # below base_addr, although the block's end is inside the window
        (
            ["/b:1000", "/c:0fff"],
            ["Parsed option /b with address $1000", "Parsed option /c with address $0fff"],
            0x10000,
            0x1000,
            COLOUR_FAIL,
        ),
        (
            ["/b:1000", "/g:0fff"],
            ["Parsed option /b with address $1000", "Parsed option /g with address $0fff"],
            0x10000,
            0x1000,
            CHARSET_FAIL,
        ),
        (
            ["/b:1000", "/x:0fff"],
            ["Parsed option /b with address $1000", "Parsed option /x with address $0fff"],
            0x10000,
            0x1000,
            EXCAVE_FAIL,
        ),
        # the same blocks starting exactly at base_addr pass
        (
            ["/b:1000", "/c:1000", "/g:1003", "/x:1803", "/l:2000"],
            ["Parsed option /b with address $1000", "Parsed option /x with address $1803",
             "Parsed option /c with address $1000", "Parsed option /g with address $1003",
             "Parsed option /l with address $2000"],
            0x1803 + 3520 - 0x1000,
            0x1000,
            OK,
        ),
        # blocks that run past $ffff need the bytes after it; no wrap to $0000
        (["/x:fff0"], ["Parsed option /x with address $fff0"], 0xFFF0 + 3520, 0, OK),
        (["/x:fff0"], ["Parsed option /x with address $fff0"], 0xFFF0 + 3519, 0, EXCAVE_FAIL),
        (["/c:ffff"], ["Parsed option /c with address $ffff"], 0x10002, 0, OK),
        (["/c:ffff"], ["Parsed option /c with address $ffff"], 0x10001, 0, COLOUR_FAIL),
        (["/g:f800"], ["Parsed option /g with address $f800"], 0x10000, 0, OK),
        (["/g:f801"], ["Parsed option /g with address $f801"], 0x10000, 0, CHARSET_FAIL),
    ]

    def test_block_checks(self):
        for args, echo_lines, length, base, tail in self.CASES:
            with self.subTest(args=args, length=length):
                ws = self.workspace()
                ws.write("in.bin", blank_dump(length))
                res = ws.run(*args, "in.bin", "out.bmp")
                expected = (
                    echo(echo_lines)
                    + opened_lines(ws.full_path("in.bin"), length)
                    + mapping_line(base, base + length)
                    + tail
                )
                self.assertRun(res, expected, 0 if tail == OK else 1)
                if tail == OK:
                    self.assertEqual(len(ws.read("out.bmp")), BMP_SIZE)
                else:
                    self.assertEqual(ws.listing(), ["in.bin"], "no output file after a refusal")

    def test_refusal_leaves_an_existing_output_file_alone(self):
        ws = self.workspace()
        ws.write("in.bin", blank_dump(19906))
        ws.write("out.bmp", b"previous content")
        res = ws.run("in.bin", "out.bmp")
        expected = opened_lines(ws.full_path("in.bin"), 19906) + mapping_line(0, 19906)
        self.assertRun(res, expected + EXCAVE_FAIL, 1)
        self.assertEqual(ws.read("out.bmp"), b"previous content")


class LatticeCheckTest(QuorvexTestCase):
    """Out-boxes are only marked when the whole lattice is in the window;
    otherwise a warning line, no boxes and still success."""

    def run_scene(self, args, dump):
        ws = self.workspace()
        ws.write("in.bin", dump)
        res = ws.run(*args, "in.bin", "out.bmp")
        return ws, res

    def test_lattice_partly_outside(self):
        # The window ends at $4dc3; a lattice at $4d00 runs past it. Its
        # border tiles inside the window hold 4 and 5, so a job that skipped
        # the check would draw boxes.
        lay = layout(lattice=0x4D00)
        dump = scene_dump(11, length=19907, lay=layout())
        for i in range(0x4D00, 0x4DC3):
            dump[i] = 4 + (i & 1)
        ws, res = self.run_scene(["/l:4d00"], dump)
        expected = (
            "Parsed option /l with address $4d00\n"
            + opened_lines(ws.full_path("in.bin"), 19907)
            + mapping_line(0, 19907)
            + CREATING
            + LATTICE_WARNING
            + SUCCESS
        )
        # The lattice's bytes lie over the expanded cave's last rows, and
        # break its frame.
        self.assertRun(res, expected, 0, NO_CAVE_HINT)
        self.assertPicture(ws.read("out.bmp"), reference_bmp(bytes(dump), lay))

    def test_lattice_warning_only_once_the_output_exists(self):
        # The warning belongs to the drawing of the boxes: an output that
        # cannot be made stops the run before it.
        dump = scene_dump(11, length=19907, lay=layout())
        ws = self.workspace()
        ws.write("in.bin", dump)
        for output in ["nodir/out.bmp", "nodir/out.png"]:
            with self.subTest(output=output):
                res = ws.run("/l:4d00", "in.bin", output)
                full = ws.full_path(output)
                self.assertFileError(
                    res, "Parsed option /l with address $4d00\n" +
                    opened_lines(ws.full_path("in.bin"), 19907) + mapping_line(0, 19907) +
                    CREATING, full, errno.ENOENT,
                    hint="the output's folder does not exist: " +
                    full[:max(full.rfind("/"), full.rfind("\\"))])

    def test_lattice_below_base(self):
        lay = layout(base=0x0900)
        dump = scene_dump(12, length=0x10000 - 0x900, lay=lay)
        ws, res = self.run_scene(["/b:900"], dump)
        expected = (
            "Parsed option /b with address $0900\n"
            + opened_lines(ws.full_path("in.bin"), 0x10000 - 0x900)
            + mapping_line(0x900, 0x10000)
            + CREATING
            + LATTICE_WARNING
            + SUCCESS
        )
        self.assertRun(res, expected, 0)
        self.assertPicture(ws.read("out.bmp"), reference_bmp(bytes(dump), lay))

    def test_lattice_ending_exactly_at_the_end_is_used(self):
        lay = layout(lattice=0x4DC3 - 880)
        dump = blank_dump(19907)
        for c, r in border_tiles():
            set_tile(dump, lay, c, r, 0)
        set_tile(dump, lay, 0, 0, 4)
        set_tile(dump, lay, 39, 21, 5)
        ws, res = self.run_scene(["/l:4a53"], dump)
        expected = (
            "Parsed option /l with address $4a53\n"
            + opened_lines(ws.full_path("in.bin"), 19907)
            + mapping_line(0, 19907)
            + OK
        )
        # The lattice overlaps the expanded cave here, and breaks its frame.
        self.assertRun(res, expected, 0, NO_CAVE_HINT)
        self.assertPicture(ws.read("out.bmp"), reference_bmp(bytes(dump), lay))


if __name__ == "__main__":
    unittest.main()
