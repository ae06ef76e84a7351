"""Usage text and the count of file names."""

import unittest

from quorvex_e2e import MUST_SPECIFY, USAGE, QuorvexTestCase, parsing_error


class ArgumentCountTest(QuorvexTestCase):
    """Exactly two plain arguments are required; switches are not even looked
    at otherwise, so no echo line and no warning report may appear."""

    CASES = [
        # (command-line arguments, first line before the usage text)
        ([], MUST_SPECIFY),
        (["in.bin"], MUST_SPECIFY),
        (["/b:1000", "in.bin"], MUST_SPECIFY),
        (["/z:5", "/b:1", "/b:2"], MUST_SPECIFY),
        (["/x:zz", "in.bin"], MUST_SPECIFY),
        (["a", "b", "c"], parsing_error("a")),
        (["/b:1000", "a", "b", "c"], parsing_error("a")),
        # a switch after the first file name is a plain argument
        (["in", "/b:1000", "out"], parsing_error("in")),
        # malformed switches end the switch section and become argument 0
        (["/b:", "in", "out"], parsing_error("/b:")),
        (["/bb", "in", "out"], parsing_error("/bb")),
        (["/bx:1", "in", "out"], parsing_error("/bx:1")),
        (["/", "in", "out"], parsing_error("/")),
        (["-", "in", "out"], parsing_error("-")),
        (["//", "in", "out"], parsing_error("//")),
        (["/1", "in", "out"], parsing_error("/1")),
        (["/1:5", "in", "out"], parsing_error("/1:5")),
        (["", "in", "out"], parsing_error("")),
        (["/b:1", "/b:", "in", "out"], parsing_error("/b:")),
        # --help and --version stand alone only; anywhere else they are
        # file names like any other
        (["--help", "x", "y"], parsing_error("--help")),
        (["--version", "in", "out"], parsing_error("--version")),
        (["/b:1", "--help"], MUST_SPECIFY),
        (["-help"], MUST_SPECIFY),
        (["--HELP"], MUST_SPECIFY),
    ]

    def test_wrong_argument_counts_print_message_and_usage(self):
        for args, first in self.CASES:
            with self.subTest(args=args):
                ws = self.workspace()
                res = ws.run(*args)
                self.assertRun(res, first + USAGE, 1)
                self.assertEqual(ws.listing(), [], "no file may be created")


class AloneTest(QuorvexTestCase):
    """--help and --version, each as the one argument: the usage text, or
    the program's version, on standard output, and status 0."""

    def test_help_and_version(self):
        for args, stdout in [(["--help"], USAGE), (["--version"], "quorvex 0.4\n")]:
            with self.subTest(args=args):
                ws = self.workspace()
                self.assertRun(ws.run(*args), stdout, 0)
                self.assertEqual(ws.listing(), [])


if __name__ == "__main__":
    unittest.main()
