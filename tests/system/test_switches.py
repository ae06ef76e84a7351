"""Switch parsing: echo lines, refused values, the warning report, and the
effect of the switches on which addresses the cave job uses."""

import unittest

from quorvex_e2e import (
    BMP_SIZE,
    CHARSET_FAIL,
    COLOUR_FAIL,
    CREATING,
    EXCAVE_FAIL,
    LATTICE_WARNING,
    RETOOL,
    SUCCESS,
    VERSION_FAIL,
    QuorvexTestCase,
    blank_dump,
    frame_cave,
    layout,
    mapping_line,
    opened_lines,
)

OK = CREATING + SUCCESS
NO_LATTICE = CREATING + LATTICE_WARNING + SUCCESS


def echo_b(h):
    return "Parsed option /b with address $%s\n" % h


def echo_o(h):
    return "Parsed option /o with offset $%s\n" % h


def echo_v(n):
    return "Parsed option /v %d as the version\n" % n


def echo_addr(letter, h):
    return "Parsed option /%s with address $%s\n" % (letter, h)


class SwitchRunMixin:
    LENGTH = 0x10000

    def run_with(self, args, length=None, base=0, origin=0):
        """Run with a blank dump of the given length as in.bin, whose caves
        at both versions' addresses are framed where the window from base
        (at origin in the file) holds them, so that the run gives no hint."""
        ws = self.workspace()
        length = self.LENGTH if length is None else length
        dump = blank_dump(length)
        for excave in (0x4003, 0x1003):
            frame_cave(dump, layout(base=base, origin=origin, excave=excave))
        ws.write("in.bin", dump)
        res = ws.run(*args, "in.bin", "out.bmp")
        return ws, res

    def job(self, ws, length, base, end, tail):
        return opened_lines(ws.full_path("in.bin"), length) + mapping_line(base, end) + tail


class EchoLineTest(SwitchRunMixin, QuorvexTestCase):
    """Accepted switches: each echo line, the number forms, and the layout
    that reaches the cave job (seen in its window line and block checks)."""

    # (switches, echo text, base_addr that results, what the cave job prints)
    CASES = [
        (["/b:801"], echo_b("0801"), 0x0801, OK),
        (["/B:801"], echo_b("0801"), 0x0801, OK),
        (["-b:801"], echo_b("0801"), 0x0801, OK),
        (["-B:0801"], echo_b("0801"), 0x0801, OK),
        (["/b: 801"], echo_b("0801"), 0x0801, OK),
        (["/b:  \t801"], echo_b("0801"), 0x0801, OK),
        (["/b:0"], echo_b("0000"), 0x0000, OK),
        # at most four characters are read
        (["/b:12345"], echo_b("1234"), 0x1234, NO_LATTICE),
        (["/b:10000"], echo_b("1000"), 0x1000, NO_LATTICE),
        (["/b:12zz"], echo_b("0012"), 0x0012, OK),
        # the 0x prefix counts towards the four characters
        (["/b:0x801"], echo_b("0080"), 0x0080, OK),
        (["/b:ABC"], echo_b("0abc"), 0x0ABC, NO_LATTICE),
        # the echo shows the 32-bit number as read, the field keeps 16 bits
        (["/b:-1"], echo_b("ffffffff"), 0xFFFF, COLOUR_FAIL),
        (["/b:+800"], echo_b("0800"), 0x0800, OK),
        # /o reads hexadecimal without a limit, echoes it without padding
        (["/o:0"], echo_o("0"), 0, OK),
        (["/o:00000000"], echo_o("0"), 0, OK),
        (["/o:10000"], echo_o("10000"), 0, OK),
        (["/v:1"], echo_v(1), 0, OK),
        (["/v:65537"], echo_v(1), 0, OK),
        (["/v: 1"], echo_v(1), 0, OK),
        (["/v:1x"], echo_v(1), 0, OK),
        (["/v:2"], echo_v(2) + RETOOL, 0, OK),
        (["-V:2"], echo_v(2) + RETOOL, 0, OK),
        (["/v:65538"], echo_v(2) + RETOOL, 0, OK),
        (["/v:2", "/x:4003"], echo_v(2) + RETOOL + echo_addr("x", "4003"), 0, OK),
        (["/x:4003"], echo_addr("x", "4003"), 0, OK),
        (["/x:-1"], echo_addr("x", "ffffffff"), 0, EXCAVE_FAIL),
        (["/c:24fa"], echo_addr("c", "24fa"), 0, OK),
        (["/c:FFFD"], echo_addr("c", "fffd"), 0, OK),
        (["/c:FFFE"], echo_addr("c", "fffe"), 0, COLOUR_FAIL),
        (["/g:3000"], echo_addr("g", "3000"), 0, OK),
        (["/g:f801"], echo_addr("g", "f801"), 0, CHARSET_FAIL),
        (["/l:850"], echo_addr("l", "0850"), 0, OK),
        (["/L:ABCD"], echo_addr("l", "abcd"), 0, OK),
        (["/l:ffff"], echo_addr("l", "ffff"), 0, NO_LATTICE),
        # whatever the command-line order, the echo order is b, o, v, x, c, g, l
        (
            ["/l:0850", "/g:3000", "/c:2413", "/x:4003", "/v:1", "/o:0", "/b:0"],
            echo_b("0000") + echo_o("0") + echo_v(1) + echo_addr("x", "4003")
            + echo_addr("c", "2413") + echo_addr("g", "3000") + echo_addr("l", "0850"),
            0,
            OK,
        ),
        (
            ["-L:850", "/V:2", "/b:0"],
            echo_b("0000") + echo_v(2) + RETOOL + echo_addr("l", "0850"),
            0,
            OK,
        ),
    ]

    def test_echo_lines_and_resulting_layout(self):
        for args, echo, base, tail in self.CASES:
            with self.subTest(args=args):
                ws, res = self.run_with(args, base=base)
                expected = echo + self.job(ws, self.LENGTH, base, base + self.LENGTH, tail)
                self.assertRun(res, expected, 0 if tail in (OK, NO_LATTICE) else 1)
                if tail in (OK, NO_LATTICE):
                    self.assertEqual(len(ws.read("out.bmp")), BMP_SIZE)
                else:
                    self.assertFalse(ws.exists("out.bmp"), "no bitmap after a refused block")

    def test_origin_switch_moves_the_window(self):
        # /o:a skips 10 bytes of a 65546-byte file: $0000 - $ffff again,
        # and the length line stays decimal after the hex echo.
        ws, res = self.run_with(["/O:A"], length=0x10000 + 10, origin=10)
        expected = echo_o("a") + self.job(ws, 0x1000A, 0, 0x10000, OK)
        self.assertRun(res, expected, 0)

    def test_origin_of_1ffff_keeps_low_16_bits(self):
        # origin $ffff: a 65536-byte file leaves a window of one byte.
        ws, res = self.run_with(["/o:1ffff"])
        expected = echo_o("1ffff") + self.job(ws, 0x10000, 0, 1, COLOUR_FAIL)
        self.assertRun(res, expected, 1)
        self.assertFalse(ws.exists("out.bmp"))


class RefusedSwitchTest(SwitchRunMixin, QuorvexTestCase):
    """A refused value ends the run at once: its message, no usage text, no
    later switch, no warning report, no file opened or made."""

    CASES = [
        (["/x:zz"], "!Bad address in /x option!\n"),
        (["/b"], "!Bad input address!\n"),
        (["-B"], "!Bad input address!\n"),
        (["/b:   "], "!Bad input address!\n"),
        (["/b:\t"], "!Bad input address!\n"),
        (["/b::"], "!Bad input address!\n"),
        (["/b:g"], "!Bad input address!\n"),
        (["/o"], "!Bad offset address!\n"),
        (["/o:zz"], "!Bad offset address!\n"),
        (["/o: "], "!Bad offset address!\n"),
        (["/v"], VERSION_FAIL),
        (["/v:0"], VERSION_FAIL),
        (["/v:3"], VERSION_FAIL),
        (["/v:abc"], VERSION_FAIL),
        (["/v:65536"], VERSION_FAIL),
        (["/v:-1"], VERSION_FAIL),
        (["/v:  "], VERSION_FAIL),
        (["/x"], "!Bad address in /x option!\n"),
        (["/c:q"], "!Bad address in /c option!\n"),
        (["/c"], "!Bad address in /c option!\n"),
        (["/g:-"], "!Bad address in /g option!\n"),
        (["/g"], "!Bad address in /g option!\n"),
        (["/l:xyz"], "!Bad address in /l option!\n"),
        (["/l"], "!Bad address in /l option!\n"),
        # echo lines before the refused switch stay; later switches are not read
        (["/x:zz", "/v:3", "/b:801"], echo_b("0801") + VERSION_FAIL),
        (["/v:2", "/c:zz"], echo_v(2) + RETOOL + "!Bad address in /c option!\n"),
        (["/l:zz", "/g:zz", "/x:1"], echo_addr("x", "0001") + "!Bad address in /g option!\n"),
        # no warning report after a refusal, though /z and a repeat were given
        (["/z:5", "/b:1", "/b:2", "/o:q"], echo_b("0001") + "!Bad offset address!\n"),
    ]

    def test_refused_values(self):
        for args, expected in self.CASES:
            with self.subTest(args=args):
                ws, res = self.run_with(args)
                self.assertRun(res, expected, 1)
                self.assertEqual(ws.listing(), ["in.bin"], "no output file may be made")


class WarningReportTest(SwitchRunMixin, QuorvexTestCase):
    """Repeated and never-used switches are reported after the echo lines,
    and the run goes on."""

    REPEATED = "Repeated options: %s. First occurence used!\n"
    IGNORED = "Ignored options options: %s"

    # (switches, echo lines, report including the caller's line end, base_addr)
    CASES = [
        (["/z:5"], "", IGNORED % "/z" + "\n", 0),
        (["/z"], "", IGNORED % "/z" + "\n", 0),
        # only repeats: the list's own line end and the caller's one
        (["/b:1000", "/b:2000"], echo_b("1000"), REPEATED % "/b" + "\n", 0x1000),
        (["/b:1000", "/B:zz"], echo_b("1000"), REPEATED % "/b" + "\n", 0x1000),
        (
            ["/z", "/b:1000", "/B:2000"],
            echo_b("1000"),
            REPEATED % "/b" + IGNORED % "/z" + "\n",
            0x1000,
        ),
        # alphabetical lists, "/" also for "-", a repeated unused letter in both
        (
            ["-Z:1", "/a:2", "/y", "/z:3", "/x:4003", "/X:1000"],
            echo_addr("x", "4003"),
            REPEATED % "/x, /z" + IGNORED % "/a, /y, /z" + "\n",
            0,
        ),
        (["/v:1", "/V:2"], echo_v(1), REPEATED % "/v" + "\n", 0),
        (
            ["/q:1", "/e", "/v:2", "/o:0", "/O:1", "/o:2"],
            echo_o("0") + echo_v(2) + RETOOL,
            REPEATED % "/o" + IGNORED % "/e, /q" + "\n",
            0,
        ),
    ]

    def test_report_after_echo_lines(self):
        for args, echo, report, base in self.CASES:
            with self.subTest(args=args):
                ws, res = self.run_with(args, base=base)
                tail = OK if base == 0 else NO_LATTICE
                expected = echo + report + self.job(ws, self.LENGTH, base, base + self.LENGTH, tail)
                self.assertRun(res, expected, 0)


class SwitchEffectTest(SwitchRunMixin, QuorvexTestCase):
    """Which addresses the cave job checks, seen through lengths at which
    exactly one choice of address passes: version 2 moves the colour info to
    $24fa (ending at 9469) and the cave to $1003; /x and /c override that."""

    CASES = [
        # (switches, echo, file length, cave job outcome)
        (["/g:0"], echo_addr("g", "0000"), 9468, EXCAVE_FAIL),
        (["/v:2", "/g:0"], echo_v(2) + RETOOL + echo_addr("g", "0000"), 9468, COLOUR_FAIL),
        (["/v:2", "/g:0"], echo_v(2) + RETOOL + echo_addr("g", "0000"), 9469, OK),
        (
            ["/v:2", "/c:2413", "/g:0"],
            echo_v(2) + RETOOL + echo_addr("c", "2413") + echo_addr("g", "0000"),
            9468,
            OK,
        ),
        (
            ["/v:2", "/x:4003", "/g:0"],
            echo_v(2) + RETOOL + echo_addr("x", "4003") + echo_addr("g", "0000"),
            9469,
            EXCAVE_FAIL,
        ),
        (["/v:1", "/g:0"], echo_v(1) + echo_addr("g", "0000"), 9469, EXCAVE_FAIL),
    ]

    def test_version_and_override(self):
        for args, echo, length, tail in self.CASES:
            with self.subTest(args=args, length=length):
                ws, res = self.run_with(args, length=length)
                expected = echo + self.job(ws, length, 0, length, tail)
                self.assertRun(res, expected, 0 if tail == OK else 1)
                self.assertEqual(ws.exists("out.bmp"), tail == OK)


if __name__ == "__main__":
    unittest.main()
