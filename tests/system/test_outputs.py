"""The outputs chosen by the output file's name (.png, .txt, .json, .bd, in any
case) as the cave job makes them: the same report as the BMP's, the same
block checks, the lattice that the data outputs need, and every defence the
BMP has (the create-always open, the file named as the dump, standard output
as the output, the output still named after writing, a refusal that leaves a
file of that name as it was). What the files hold is tested in test_formats
and the unit tests of the encoders.
"""

import errno
import os
import re
import unittest

import quorvex_e2e

from quorvex_e2e import (
    COLOUR_FAIL,
    CREATING,
    IS_WINDOWS,
    LATTICE_WARNING,
    ON_NODE,
    RUN_TIMEOUT,
    SUCCESS,
    DumpTestCase,
    file_error_text,
    helper_program,
    limit_file_size,
    run_program,
    sample_bytes,
)

LATTICE_MISSING = "!Lattice not in mapping!\n"
IS_STANDARD_OUTPUT = "!Output file is the program's standard output!\n"
CHANGED = "!Input file changed during the run!\n"
OUTPUT_FAULT = "!Output file was cut short or could not be written!\n"
OUTPUT_GONE = "!Output file was removed or replaced during the run!\n"
UNUSED_CODE = re.compile(r"\A!Element code \$[0-9a-f]{2} at column \d+, row \d+ [^\n]*!\n\Z")

# Another run's file under the output's name, which a refused run must leave.
OLD_FILE = b"an older output, kept byte for byte\n" * 4

# Each format's name, and the first bytes of its file. The names differ in
# more than their case: Windows would find a file of another row's name.
FORMATS = [
    ("cave.png", b"\x89PNG\r\n\x1a\n"),
    ("upper.PNG", b"\x89PNG\r\n\x1a\n"),
    ("cave.txt", b"WWWW"),
    ("mixed.Txt", b"WWWW"),
    ("cave.json", b"{"),
    ("upper.JSON", b"{"),
    ("cave.bd", b"[BDCFF]\n"),
    ("mixed.bD", b"[BDCFF]\n"),
]
DATA_FORMATS = ["cave.txt", "cave.json", "cave.bd"]


class OutputByNameTest(DumpTestCase):
    """The sample's dump, whose lattice holds the game's element codes."""

    DUMP = sample_bytes()

    def run_to(self, output, *switches, **options):
        return self.run_quorvex(*switches, "in.bin", output, **options)

    def test_every_format_prints_the_report_and_replaces_a_longer_file(self):
        for name, magic in FORMATS:
            with self.subTest(output=name):
                self.ws.write(name, b"\xff" * 200000)
                res = self.run_to(name)
                self.assertRun(res, self.head() + SUCCESS, 0)
                made = self.ws.read(name)
                self.assertTrue(made.startswith(magic), made[:16])
                self.assertNotIn(b"\xff" * 64, made, "left over bytes of the old file")
                # The same bytes again from a new file.
                os.remove(self.ws.path(name))
                self.assertRun(self.run_to(name), self.head() + SUCCESS, 0)
                self.assertEqual(self.ws.read(name), made)
                self.assertDumpIntact()

    def test_the_block_checks_refuse_every_format_before_any_file(self):
        for name, _ in FORMATS:
            with self.subTest(output=name):
                res = self.run_to(name, "/c:fffe")
                self.assertRun(res, "Parsed option /c with address $fffe\n" +
                               self.head()[:-len(CREATING)] + COLOUR_FAIL, 1)
                self.assertAbsent(name)

    def test_the_data_outputs_need_the_lattice(self):
        echo = "Parsed option /l with address $ff00\n"
        for name in DATA_FORMATS:
            with self.subTest(output=name):
                self.ws.write(name, OLD_FILE)
                res = self.run_to(name, "/l:ff00")
                self.assertRun(res, echo + self.head()[:-len(CREATING)] + LATTICE_MISSING, 1)
                self.assertEqual(self.ws.read(name), OLD_FILE)
                os.remove(self.ws.path(name))
                res = self.run_to(name, "/l:ff00")
                self.assertEqual(res.status, 1)
                self.assertAbsent(name)
        # The pictures go on without the out-boxes, as the BMP does.
        res = self.run_to("cave.png", "/l:ff00")
        self.assertRun(res, echo + self.head() + LATTICE_WARNING + SUCCESS, 0)

    def test_a_code_the_game_does_not_use_refuses_only_the_cave_file(self):
        dump = bytearray(self.DUMP)
        dump[0x0850 + 40 * 5 + 7] = 0x3F  # column 7, row 5
        self.put_dump(bytes(dump))
        self.ws.write("cave.bd", OLD_FILE)
        res = self.run_quorvex("in.bin", "cave.bd")
        self.assertEqual(res.status, 1)
        self.assertTrue(res.stdout.startswith(self.head()), res.stdout)
        self.assertRegex(res.stdout[len(self.head()):], UNUSED_CODE)
        self.assertIn("$3f at column 7, row 5", res.stdout)
        self.assertEqual(self.ws.read("cave.bd"), OLD_FILE)
        os.remove(self.ws.path("cave.bd"))
        res = self.run_quorvex("in.bin", "cave.bd")
        self.assertEqual(res.status, 1)
        self.assertAbsent("cave.bd")
        # The text map shows it as "?".
        self.assertRun(self.run_quorvex("in.bin", "cave.txt"), self.head() + SUCCESS, 0)
        self.assertEqual(self.ws.read("cave.txt").split(b"\n")[5][7:8], b"?")

    def test_output_named_as_the_dump(self):
        # The dump held open for reading refuses the output's open under
        # any of its names; the dump is never truncated.
        for name, _ in FORMATS:
            with self.subTest(output=name):
                self.ws.write(name, self.DUMP)
                res = self.run_quorvex(name, name)
                self.assertFileError(res, self.head(name), self.ws.full_path(name), errno.EBUSY)
                self.assertEqual(self.ws.read(name), self.DUMP)
                os.remove(self.ws.path(name))

    @unittest.skipIf(IS_WINDOWS or ON_NODE, "native POSIX builds (hard links, the streams' files)")
    def test_output_that_is_standard_output(self):
        for name, _ in FORMATS:
            with self.subTest(output=name):
                self.ws.write("report.log", b"kept")
                if os.path.exists(self.ws.path(name)):
                    os.remove(self.ws.path(name))
                os.link(self.ws.path("report.log"), self.ws.path(name))
                with open(self.ws.path("report.log"), "ab") as stream:
                    res = self.run_to(name, stdout=stream)
                self.assertEqual((res.status, res.error_text), (1, IS_STANDARD_OUTPUT))
                self.assertEqual(self.ws.read("report.log"), b"kept")
                self.assertDumpIntact()


# Not under an emulator: QEMU's user mode does not hand the fault of a
# truncated mapping to the program's own handler, as the native kernel does.
@unittest.skipIf(IS_WINDOWS or ON_NODE or quorvex_e2e.emulator_prefix(),
                 "native POSIX builds only")
class OutputDefenceTest(DumpTestCase):
    """No room, and other programs at exact moments (quorvex_seams): the new
    outputs meet them as the BMP does."""

    DUMP = sample_bytes()

    def test_no_room_leaves_the_old_file(self):
        for name in ["cave.png", "cave.json"]:
            with self.subTest(output=name):
                self.ws.write(name, OLD_FILE)
                res = self.run_quorvex("in.bin", name, preexec_fn=limit_file_size(len(OLD_FILE)))
                self.assertRun(res, self.head() + file_error_text(self.ws.full_path(name),
                                                                  errno.EFBIG), 1)
                self.assertEqual(self.ws.read(name), OLD_FILE)

    def test_one_change_at_an_exact_moment(self):
        try:
            seams = helper_program("QUORVEX_SEAMS_EXE", "tests", "support", "quorvex_seams")
        except AssertionError as missing:
            self.skipTest("no quorvex_seams: %s" % missing)
        # The guards of a run of an encoded output: 1 the copy of the blocks,
        # then for the data outputs the copy of the RAM the cave table is
        # read from, then the store into the new file.
        def rows(store):
            copies = [("rewrites the dump while the run copies it", "guard-armed:1:rewrite-input",
                       CHANGED)]
            if store == 3:
                copies.append(("rewrites the dump while the run copies its RAM",
                               "guard-armed:2:rewrite-input", CHANGED))
            return copies + [
                ("truncates the output while it is stored",
                 "guard-armed:%d:truncate-output" % store, OUTPUT_FAULT),
                ("removes the output while it is stored", "guard-armed:%d:remove-output" % store,
                 OUTPUT_GONE),
                ("saves another file over the output's name",
                 "guard-armed:%d:replace-output" % store, OUTPUT_GONE),
                ("nothing: the seam's moment never comes",
                 "guard-armed:%d:truncate-output" % (store + 1), SUCCESS),
            ]
        references = {}
        for name in ["cave.png", "cave.txt", "cave.bd"]:
            self.assertRun(self.run_quorvex("in.bin", name), self.head() + SUCCESS, 0)
            references[name] = self.ws.read(name)
        for name, reference in references.items():
            for what, seam, tail in rows(2 if name == "cave.png" else 3):
                with self.subTest(output=name, other_program=what):
                    os.makedirs(self.ws.path("pic"), exist_ok=True)
                    for stale in os.listdir(self.ws.path("pic")):
                        os.remove(self.ws.path("pic/" + stale))
                    self.ws.write("pic/" + name, OLD_FILE)
                    self.put_dump(self.DUMP)
                    # Times far back: a write always moves them.
                    os.utime(self.ws.path("in.bin"), (946684800, 946684800))
                    res = run_program(seams, [seam, "in.bin", "pic/" + name], self.ws.dir,
                                      timeout=RUN_TIMEOUT)
                    self.assertRun(res, self.head() + tail, 0 if tail == SUCCESS else 1)
                    if tail == SUCCESS:
                        self.assertEqual(self.ws.read("pic/" + name), reference)
                    elif tail == CHANGED:
                        self.assertEqual(self.ws.read("pic/" + name), OLD_FILE)


if __name__ == "__main__":
    unittest.main()
