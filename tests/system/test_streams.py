"""The run's standard streams: standard output that cannot take the report
(closed, full, a pipe without a reader, a reader that leaves, a disk full
under it), and the output named as the program's own standard output,
however spelled. Native POSIX builds only.
"""

import os
import subprocess
import unittest

from quorvex_e2e import (
    BMP_SIZE,
    RUN_TIMEOUT,
    DumpTestCase,
    limit_file_size,
)

IS_STANDARD_OUTPUT = "!Output file is the program's standard output!\n"


class StandardOutputTest(DumpTestCase):
    """Standard output that cannot take the report. A line that cannot be
    written ends the run there with status 1 (nothing can be said about it,
    and the error stream stays unused): never a crash, a hang, or a status 0
    for a run whose report was lost. Stopped before the bitmap's creation, the
    run makes no output file."""

    def assertLostReport(self, result):
        self.assertEqual(result.status, 1)
        self.assertEqual(result.stderr, b"")

    def test_report_cannot_be_written_from_the_start(self):
        def closed_stdout():
            os.close(1)

        def pipe_without_reader():
            read_end, write_end = os.pipe()
            os.close(read_end)
            return write_end

        devices = {
            "closed": lambda: dict(stdout=subprocess.DEVNULL, preexec_fn=closed_stdout),
            "pipe without reader": lambda: dict(stdout=pipe_without_reader()),
            "/dev/full": lambda: dict(stdout=open("/dev/full", "wb")),
        }
        for label, make in devices.items():
            for switches in [[], ["/b:0"]]:
                with self.subTest(stdout=label, switches=switches):
                    options = make()
                    try:
                        result = self.run_quorvex(*switches, "in.bin", "out.bmp", **options)
                    finally:
                        stream = options["stdout"]
                        if isinstance(stream, int) and stream >= 0:
                            os.close(stream)
                        elif hasattr(stream, "close"):
                            stream.close()
                    self.assertLostReport(result)
                    self.assertAbsent("out.bmp")
                    self.assertDumpIntact()

    def test_reader_leaves_while_the_picture_is_drawn(self):
        process, report = self.start_blocked_on_report("in.bin", "out.bmp")
        report.close()  # the blocked success line now meets a broken pipe
        self.assertEqual(process.wait(timeout=RUN_TIMEOUT), 1)
        self.assertEqual(process.stderr.read(), b"")
        # Everything had been drawn, and unwinding closed the picture.
        self.assertPictureOfDump("out.bmp")
        self.assertDumpIntact()

    def test_disk_full_under_the_report(self):
        # The report goes to a file that the size limit lets grow by exactly
        # the lines up to "Creating bitmap...": the success line finds no room.
        head = self.head().encode()
        log = self.ws.path("report.txt")
        with open(log, "wb") as f:
            f.write(b"r" * (BMP_SIZE - len(head)))
        with open(log, "ab") as stream:
            result = self.run_quorvex(
                "in.bin",
                "out.bmp",
                stdout=stream,
                preexec_fn=limit_file_size(BMP_SIZE),
            )
        self.assertLostReport(result)
        with open(log, "rb") as f:
            self.assertEqual(f.read()[-len(head) :], head)
        self.assertEqual(os.path.getsize(log), BMP_SIZE)
        self.assertPictureOfDump("out.bmp")
        self.assertDumpIntact()


class OutputIsStandardOutputTest(DumpTestCase):
    """The output named as the program's own standard output is refused
    before anything is written to it, however the name spells it."""

    def test_output_is_standard_output(self):
        self.ws.write("report.txt", b"")
        os.link(self.ws.path("report.txt"), self.ws.path("hard.bmp"))
        os.symlink("report.txt", self.ws.path("soft.bmp"))
        expected = self.head() + IS_STANDARD_OUTPUT
        # The output's name; where standard output goes (a file's name, or
        # None for a pipe).
        rows = [
            ("/dev/stdout", "report.txt"),
            ("/proc/self/fd/1", "report.txt"),
            ("/dev/stdout", None),
            ("/proc/self/fd/1", None),
            ("report.txt", "report.txt"),
            ("hard.bmp", "report.txt"),
            ("soft.bmp", "report.txt"),
        ]
        for output, stdout in rows:
            with self.subTest(output=output, stdout=stdout or "a pipe"):
                if stdout is None:
                    res = self.run_quorvex("in.bin", output)
                    self.assertRun(res, expected, 1)
                else:
                    with open(self.ws.path(stdout), "wb") as stream:
                        res = self.run_quorvex("in.bin", output, stdout=stream)
                    self.assertRun(res, None, 1)
                    self.assertEqual(self.ws.read(stdout).decode("latin-1"), expected)
                self.assertEqual(self.ws.listing(), ["hard.bmp", "in.bin", "report.txt", "soft.bmp"])


if __name__ == "__main__":
    unittest.main()
