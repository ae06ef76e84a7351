"""File names and file failures: the printed full path, missing files,
unusable output names, and the input named again as the output."""

import errno
import os
import re
import unittest

from quorvex_e2e import (
    BMP_SIZE,
    COLOUR_FAIL,
    CREATING,
    SUCCESS,
    QuorvexTestCase,
    mapping_line,
    opened_lines,
    posix_only,
    scene_dump,
)

ENOENT_TEXT = "No such file or directory"
EISDIR_TEXT = "Is a directory"


class InputPathTextTest(QuorvexTestCase):
    """The open line names the input by its absolute, lexically normalised
    path. A 10-byte input stops the run at the first block check."""

    def prepare(self):
        ws = self.workspace()
        ws.write("in.bin", bytes(10))
        ws.write("sub/deep.bin", bytes(10))
        ws.write("my dump.bin", bytes(10))
        return ws

    def check_case(self, ws, name, cwd, expected_path):
        res = ws.run(name, "out.bmp", cwd=cwd)
        expected = opened_lines(expected_path, 10) + mapping_line(0, 10) + COLOUR_FAIL
        self.assertRun(res, expected, 1)

    def test_relative_names(self):
        # (name as given, working directory under the workspace, file meant)
        cases = [
            ("in.bin", None, "in.bin"),
            ("./in.bin", None, "in.bin"),
            ("sub/../in.bin", None, "in.bin"),
            ("sub//deep.bin", None, "sub/deep.bin"),
            ("sub/./deep.bin", None, "sub/deep.bin"),
            ("./sub/../sub/deep.bin", None, "sub/deep.bin"),
            ("../in.bin", "sub", "in.bin"),
            ("deep.bin", "sub", "sub/deep.bin"),
            ("my dump.bin", None, "my dump.bin"),
        ]
        for name, cwd, meant in cases:
            with self.subTest(name=name, cwd=cwd):
                ws = self.prepare()
                self.check_case(ws, name, cwd, ws.full_path(meant))

    @posix_only
    def test_absolute_names_and_links(self):
        ws = self.prepare()
        os.symlink("in.bin", ws.path("link.bin"))
        os.symlink("sub", ws.path("ldir"))
        d = ws.dir
        cases = [
            (d + "/in.bin", None, d + "/in.bin"),
            (d + "/sub/.//../in.bin", None, d + "/in.bin"),
            (d + "/sub/deep.bin", "sub", d + "/sub/deep.bin"),
            # links are named as given, not resolved
            ("link.bin", None, d + "/link.bin"),
            ("ldir/deep.bin", None, d + "/ldir/deep.bin"),
            (d + "/ldir/./deep.bin", None, d + "/ldir/deep.bin"),
            ("../ldir/deep.bin", "sub", d + "/ldir/deep.bin"),
        ]
        for name, cwd, expected_path in cases:
            with self.subTest(name=name, cwd=cwd):
                self.check_case(ws, name, cwd, expected_path)


    @posix_only
    def test_name_bytes_are_printed_unchanged(self):
        ws = self.workspace()
        name = "d\u00fcmp \u00e9.bin"
        ws.write(name, bytes(10))
        res = ws.run(name, "out.bmp")
        expected = opened_lines(ws.dir + "/" + name, 10) + mapping_line(0, 10) + COLOUR_FAIL
        self.assertEqual(res.raw, os.fsencode(expected))
        self.assertEqual(res.stderr, b"")
        self.assertEqual(res.status, 1)


    @posix_only
    def test_device_of_length_zero(self):
        ws = self.workspace()
        res = ws.run("/dev/null", "out.bmp")
        self.assertRun(res, opened_lines("/dev/null", 0) + "!Input file is empty!\n", 1)
        self.assertEqual(ws.listing(), [])


class MissingInputTest(QuorvexTestCase):
    def test_missing_input(self):
        cases = [
            ([], "missing.bin", ""),
            ([], "./missing.bin", ""),
            ([], "nodir/missing.bin", ""),
            (["/b:801"], "missing.bin", "Parsed option /b with address $0801\n"),
            (["/z"], "missing.bin", "Ignored options options: /z\n"),
        ]
        for args, name, before in cases:
            with self.subTest(args=args, name=name):
                ws = self.workspace()
                res = ws.run(*args, name, "out.bmp")
                self.assertFileError(res, before, ws.full_path(name), errno.ENOENT, ENOENT_TEXT)
                self.assertEqual(ws.listing(), [], "nothing may be created")

    @posix_only
    def test_unopenable_input_names(self):
        # (name, code, system text); the name is printed as given, made full
        cases = [
            ("dangling.bin", errno.ENOENT, ENOENT_TEXT),
            ("loop.bin", errno.ELOOP, "Too many levels of symbolic links"),
            ("plain.bin/in.bin", errno.ENOTDIR, "Not a directory"),
        ]
        for name, code, text in cases:
            with self.subTest(name=name):
                ws = self.workspace()
                os.symlink("gone.bin", ws.path("dangling.bin"))
                os.symlink("loop.bin", ws.path("loop.bin"))
                ws.write("plain.bin", bytes(10))
                before = ws.listing()
                res = ws.run(name, "out.bmp")
                self.assertFileError(res, "", ws.dir + "/" + name, code, text)
                self.assertEqual(ws.listing(), before)


class OutputFailureTest(QuorvexTestCase):
    """The output is made only after the checks; when it cannot be made the
    failure follows the "Creating bitmap..." line."""

    def prepare(self):
        ws = self.workspace()
        self.dump = bytes(scene_dump(21))
        ws.write("in.bin", self.dump)
        return ws

    def head(self, ws, name="in.bin"):
        return opened_lines(ws.full_path(name), 65536) + mapping_line(0, 0x10000) + CREATING

    def test_output_in_missing_directory(self):
        for out in ["nodir/out.bmp", "./nodir/deeper/out.bmp"]:
            with self.subTest(out=out):
                ws = self.prepare()
                res = ws.run("in.bin", out)
                self.assertFileError(res, self.head(ws), ws.full_path(out), errno.ENOENT,
                                     ENOENT_TEXT)
                self.assertEqual(ws.listing(), ["in.bin"], "no directory or file may be made")
                self.assertEqual(ws.read("in.bin"), self.dump)

    @posix_only
    def test_unusable_output_names(self):
        cases = [
            ("out.bmp", errno.EISDIR, EISDIR_TEXT),  # a directory
            ("dirlink.bmp", errno.EISDIR, EISDIR_TEXT),  # a link to one
            ("in.bin/out.bmp", errno.ENOTDIR, "Not a directory"),
            ("nolink.bmp", errno.ENOENT, ENOENT_TEXT),  # link into a missing directory
        ]
        for name, code, text in cases:
            with self.subTest(out=name):
                ws = self.prepare()
                ws.mkdir("out.bmp")
                os.symlink("out.bmp", ws.path("dirlink.bmp"))
                os.symlink("nodir/x.bmp", ws.path("nolink.bmp"))
                res = ws.run("in.bin", name)
                self.assertFileError(res, self.head(ws), ws.dir + "/" + name, code, text)
                self.assertEqual(os.listdir(ws.path("out.bmp")), [])
                self.assertEqual(ws.listing(), ["dirlink.bmp", "in.bin", "nolink.bmp", "out.bmp"])
                self.assertEqual(ws.read("in.bin"), self.dump)

    def assertOutputRefused(self, res, head, out_path):
        self.assertEqual(res.stderr, b"")
        self.assertEqual(res.status, 1, res.stdout)
        self.assertTrue(res.stdout.startswith(head), res.stdout)
        rest = res.stdout[len(head):]
        pattern = r'\A!\n"' + re.escape(out_path) + r'"\n 0x[0-9A-F]{8}\n (?s:.+)!\n\Z'
        self.assertRegex(rest, pattern)

    def test_input_named_as_output(self):
        for name in ["in.bin", "./in.bin", "sub/../in.bin"]:
            with self.subTest(out=name):
                ws = self.prepare()
                ws.mkdir("sub")
                res = ws.run("in.bin", name)
                self.assertOutputRefused(res, self.head(ws), ws.full_path(name))
                self.assertEqual(ws.read("in.bin"), self.dump, "the dump must stay unchanged")

    @posix_only
    def test_input_reached_through_another_name(self):
        cases = [
            ("absolute", None),
            ("hard.bin", "hard"),
            ("soft.bin", "soft"),
        ]
        for name, link in cases:
            with self.subTest(out=name):
                ws = self.prepare()
                out = ws.path("in.bin") if name == "absolute" else name
                if link == "hard":
                    os.link(ws.path("in.bin"), ws.path(name))
                elif link == "soft":
                    os.symlink("in.bin", ws.path(name))
                res = ws.run("in.bin", out)
                self.assertOutputRefused(res, self.head(ws), ws.full_path(out))
                self.assertEqual(ws.read("in.bin"), self.dump, "the dump must stay unchanged")

    def test_output_given_as_path_succeeds_elsewhere(self):
        # The same names that fail above work for a distinct output file.
        ws = self.prepare()
        ws.mkdir("sub")
        res = ws.run("in.bin", "sub/../sub/out.bmp")
        self.assertRun(res, self.head(ws) + SUCCESS, 0)
        self.assertEqual(len(ws.read("sub/out.bmp")), BMP_SIZE)
        self.assertEqual(ws.read("in.bin"), self.dump)


if __name__ == "__main__":
    unittest.main()
