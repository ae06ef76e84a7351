"""The run's standard streams: standard output that cannot take the report
(closed, full, a pipe without a reader, a reader that leaves, a disk full
under it), the output or the dump named as the program's own standard
output or standard error, however spelled and whatever the stream's kind (a
file, a pipe, a device). Native POSIX builds only.
"""

import os
import re
import shutil
import stat
import subprocess
import unittest

from quorvex_e2e import (
    BMP_SIZE,
    RUN_TIMEOUT,
    SUCCESS,
    DumpTestCase,
    exe_path,
    limit_file_size,
)

try:
    import socket
except ImportError:  # pragma: no cover - every POSIX Python has it
    socket = None

IS_STANDARD_OUTPUT = "!Output file is the program's standard output!\n"
INPUT_IS_STANDARD_OUTPUT = b"!Input file is the program's standard output!\n"
ECHO_B0 = "Parsed option /b with address $0000\n"


class StandardOutputTest(DumpTestCase):
    """Standard output that cannot take the report. A line that cannot be
    written is lost with the rest of the report, and the run goes on: the
    picture is drawn and the status is 0, with nothing on the error stream;
    never a crash or a hang."""

    def assertLostReport(self, result):
        self.assertEqual((result.status, result.stderr), (0, b""))
        self.assertPictureOfDump("out.bmp")

    def test_report_cannot_be_written_from_the_start(self):
        def pipe_without_reader():
            read_end, write_end = os.pipe()
            os.close(read_end)
            return write_end

        devices = {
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
                    os.remove(self.ws.path("out.bmp"))
                    self.assertDumpIntact()

    def test_reader_leaves_while_the_picture_is_drawn(self):
        process, report = self.start_blocked_on_report("in.bin", "out.bmp")
        report.close()  # the blocked success line now meets a broken pipe
        self.assertEqual(process.wait(timeout=RUN_TIMEOUT), 0)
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
    before anything is written to it, however the name spells it and
    whatever standard output is (a regular file, a pipe that /dev/stdout
    names): it gets not one line, and the refusal goes to standard error."""

    def test_output_is_standard_output(self):
        self.ws.write("report.txt", b"")
        os.link(self.ws.path("report.txt"), self.ws.path("hard.bmp"))
        os.symlink("report.txt", self.ws.path("soft.bmp"))
        os.makedirs(self.ws.path("sub/deep"))
        os.symlink("sub/deep", self.ws.path("ldir"))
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
            # Through a linked folder and "..", as the system resolves it.
            ("ldir/../../report.txt", "report.txt"),
        ]
        for output, stdout in rows:
            with self.subTest(output=output, stdout=stdout or "a pipe"):
                if stdout is None:
                    res = self.run_quorvex("/b:0", "in.bin", output)
                    self.assertEqual(res.stdout, "")
                else:
                    with open(self.ws.path(stdout), "wb") as stream:
                        stream.write(b"kept")
                        stream.flush()
                        res = self.run_quorvex("/b:0", "in.bin", output, stdout=stream)
                    self.assertEqual(self.ws.read(stdout), b"kept")
                # The report goes to standard error, the refusal last.
                self.assertEqual((res.status, res.error_text), (1, ECHO_B0 + IS_STANDARD_OUTPUT))
                self.assertEqual(self.ws.listing(), ["hard.bmp", "in.bin", "ldir", "report.txt", "soft.bmp", "sub"])

    def test_own_files_as_both_streams(self):
        # Standard output and standard error both one of the run's files:
        # neither gets a byte, and the status alone tells the refusal.
        self.ws.write("old.bmp", b"old picture")
        for name, output in [("in.bin", "x.bmp"), ("old.bmp", "old.bmp")]:
            with self.subTest(both=name):
                with open(self.ws.path(name), "ab") as stream:
                    res = self.run_quorvex("/b:0", "in.bin", output, stdout=stream, stderr=stream)
                self.assertEqual(res.status, 1)
                self.assertDumpIntact()
                self.assertEqual(self.ws.read("old.bmp"), b"old picture")
                self.assertAbsent("x.bmp")
    def test_standard_error_as_one_of_the_run_s_files(self):
        # Only standard error one of them, appended to or emptied by the
        # redirection: it gets nothing, and the run goes on as its opens
        # decide, here with the picture drawn over standard error's file and
        # the whole report on standard output.
        report = "Parsed option /b with address $0000\n" + self.head() + SUCCESS
        rows = [
            ("old.bmp", "ab", "old.bmp"),  # 2>> old.bmp
            ("old.bmp", "wb", "old.bmp"),  # 2> old.bmp
            ("in.bin", "ab", "x.bmp"),  # 2>> in.bin
        ]
        for stderr, mode, output in rows:
            with self.subTest(stderr=stderr, mode=mode):
                self.ws.write("old.bmp", b"old picture")
                with open(self.ws.path(stderr), mode) as stream:
                    res = self.run_quorvex("/b:0", "in.bin", output, stderr=stream)
                self.assertEqual((res.status, res.stdout), (0, report))
                self.assertDumpIntact()
                self.assertPictureOfDump(output)


class IdentityTest(DumpTestCase):
    """What counts is the file opened, not the name: an output whose name
    only looks like standard output's is no refusal, and a dump that is
    standard output gets not one byte of the report."""

    def test_output_that_only_looks_like_standard_output(self):
        # t/lnk/../o.bmp is real/o.bmp, as the system resolves it, where
        # t/lnk leads to real/sub: t/o.bmp, its lexical reading, is another
        # file. Standard output on t/o.bmp is no refusal; on real/o.bmp it is.
        os.makedirs(self.ws.path("t"))
        os.makedirs(self.ws.path("real/sub"))
        os.symlink("../real/sub", self.ws.path("t/lnk"))
        with open(self.ws.path("t/o.bmp"), "wb") as stream:
            res = self.run_quorvex("in.bin", "t/lnk/../o.bmp", stdout=stream)
        self.assertRun(res, None, 0)
        self.assertEqual(self.ws.read("t/o.bmp").decode("latin-1"), self.head() + SUCCESS)
        self.assertPictureOfDump("real/o.bmp")
        with open(self.ws.path("real/o.bmp"), "wb") as stream:
            res = self.run_quorvex("in.bin", "t/lnk/../o.bmp", stdout=stream)
        self.assertEqual((res.status, res.error_text), (1, IS_STANDARD_OUTPUT))
        self.assertEqual(self.ws.read("real/o.bmp"), b"")

    def test_dump_that_is_standard_output_gets_nothing(self):
        # The dump's name leads to standard output: the report, whole and in
        # order, goes to standard error, the stream's refusal last, unless a
        # switch refused the run first; the dump gets nothing.
        os.link(self.ws.path("in.bin"), self.ws.path("hard.bin"))
        os.makedirs(self.ws.path("sub"))
        os.symlink("sub", self.ws.path("ldir"))
        refusal = INPUT_IS_STANDARD_OUTPUT.decode()
        rows = [
            ([], "in.bin", refusal),
            (["/b:0", "/x:4003", "/v:2"], "in.bin",
             ECHO_B0 + "Parsed option /v 2 as the version\nRe-tooling for BoulderDash 2.\n"
             "Parsed option /x with address $4003\n" + refusal),
            (["/q:1", "/b:0", "/b:1"], "./in.bin",  # an ignored and a repeated switch
             ECHO_B0 + "Repeated options: /b. First occurence used!\n"
             "Ignored options options: /q\n" + refusal),
            ([], "ldir/../in.bin", refusal),
            (["/c:2413"], "hard.bin", "Parsed option /c with address $2413\n" + refusal),
            # The switch's own refusal is the run's reason; no stream line.
            (["/b:0", "/x:zz"], "in.bin", ECHO_B0 + "!Bad address in /x option!\n"),
            (["/v:3"], "in.bin",
             "!The '/v' option only supports 1 (default) or 2 as a parameter!\n"),
        ]
        for switches, name, report in rows:
            with self.subTest(switches=switches, name=name):
                with open(self.ws.path("in.bin"), "ab") as stream:
                    res = self.run_quorvex(*switches, name, "x.bmp", stdout=stream)
                self.assertEqual((res.status, res.error_text), (1, report))
                self.assertDumpIntact()
                self.assertAbsent("x.bmp")

    def test_echo_lines_come_out_as_ever(self):
        # Written as they come: the same bytes, also when the run stops
        # before or at the open.
        rows = [
            (["/b:0", "/q:1", "in.bin", "out.bmp"],
             "Parsed option /b with address $0000\n", b""),
            (["/b:0", "/x:zz", "in.bin", "out.bmp"],
             "Parsed option /b with address $0000\n!Bad address in /x option!\n", b""),
            (["/b:0", "missing.bin", "out.bmp"], "Parsed option /b with address $0000\n!\n",
             b"quorvex: hint: the dump does not exist: "),
        ]
        for args, start, error in rows:
            with self.subTest(args=args):
                res = self.run_quorvex(*args)
                self.assertTrue(res.stdout.startswith(start), res.stdout)
                self.assertTrue(res.stderr.startswith(error) and
                                (res.stderr == b"") == (error == b""), res.stderr)


class DeviceAsStreamTest(DumpTestCase):
    """A device that is one of the run's files and its standard output (a
    loop device over a copy of the dump): told by the device, whichever of
    its nodes names it, it gets not one byte, and the run ends as it does
    for a regular file. Needs root and losetup; skipped otherwise."""

    def loop_device(self):
        if os.geteuid() != 0 or shutil.which("losetup") is None:
            self.skipTest("a loop device needs root and losetup")
        image = self.ws.path("image.bin")
        shutil.copyfile(self.ws.path("in.bin"), image)
        made = subprocess.run(["losetup", "--find", "--show", image],
                              capture_output=True, text=True)
        if made.returncode != 0:
            self.skipTest("no loop device: " + made.stderr.strip())
        device = made.stdout.strip()
        self.addCleanup(subprocess.run, ["losetup", "--detach", device])
        return device

    def test_device_as_a_file_and_standard_output(self):
        device = self.loop_device()
        echo = ECHO_B0.encode()
        rows = [
            (["/b:0", device, "o.bmp"], echo + INPUT_IS_STANDARD_OUTPUT),
            (["in.bin", device], IS_STANDARD_OUTPUT.encode()),
        ]
        # A second node of the same device, another inode, where nodes can
        # be made here.
        try:
            os.mknod(self.ws.path("alias"), 0o600 | stat.S_IFBLK, os.stat(device).st_rdev)
            rows += [
                (["/b:0", "alias", "o.bmp"], echo + INPUT_IS_STANDARD_OUTPUT),
                (["/b:0", "in.bin", "alias"], echo + IS_STANDARD_OUTPUT.encode()),
            ]
        except OSError:
            pass
        for args, refusal in rows:
            with self.subTest(args=args):
                with open(device, "r+b", buffering=0) as stream:
                    res = self.run_quorvex(*args, stdout=stream)
                self.assertEqual((res.status, res.stderr), (1, refusal))
                with open(device, "rb") as f:
                    self.assertTrue(f.read(len(self.DUMP)) == self.DUMP, "the device changed")
                self.assertAbsent("o.bmp")
                self.assertDumpIntact()


class LinesAsTheyComeTest(DumpTestCase):
    """Each line goes out on its own as it is written, to whatever standard
    output is (a socket, a pipe, a file), the echo lines before the dump is
    opened; where the names show standard output to be one of the run's
    files, the same lines go to standard error instead. A run refused at a
    switch never opens the dump. The writes are seen by strace, which the
    README's test command installs: without it, or without the right to
    trace, the test fails saying so."""

    def traced(self, stdout, *args, stderr=subprocess.PIPE):
        if shutil.which("strace") is None:
            self.fail("strace is not installed (apt-get install strace)")
        trace = self.ws.path("trace.txt")
        done = subprocess.run(
            ["strace", "-qq", "-s", "256", "-e", "trace=open,openat,write,writev", "-o", trace, exe_path()]
            + list(args),
            cwd=self.ws.dir, stdin=subprocess.DEVNULL, stdout=stdout,
            stderr=stderr, timeout=RUN_TIMEOUT,
            # LeakSanitizer cannot run under a tracer; the leak checks have
            # the other runs.
            env=dict(os.environ,
                     ASAN_OPTIONS=":".join(filter(None, [os.environ.get("ASAN_OPTIONS"),
                                                         "detect_leaks=0"]))))
        if not os.path.exists(trace) or os.path.getsize(trace) == 0:
            self.fail("strace could not trace the run (no right to trace here?): %r"
                      % (done.stderr,))
        with open(trace, encoding="latin-1") as f:
            return done, f.read()

    def socket_stdout(self):
        ours, theirs = socket.socketpair()
        self.addCleanup(ours.close)
        self.addCleanup(theirs.close)
        return theirs.fileno()

    @staticmethod
    def writes_before_open(trace, fd):
        """What each write to the descriptor carried, in order, up to the
        dump's open (musl's stdio writes with writev, its buffer and the
        rest as two pieces); and whether the dump was opened."""
        writes = []
        for call in re.finditer(r'^(writev?)\((\d+), (.*)$|^open(at)?\(.*in\.bin"', trace, re.M):
            if call.group(1) is None:
                return writes, True
            if int(call.group(2)) == fd:
                pieces = re.findall(r'"((?:[^"\\]|\\.)*)"', call.group(3))
                writes.append("".join(pieces) if call.group(1) == "writev" else pieces[0])
        return writes, False

    def test_each_line_on_its_own(self):
        refused = ["/b:0", "/o:0", "/x:zz", "in.bin", "out.bmp"]
        drawn = ["/b:0", "/o:0", "in.bin", "out.bmp"]
        echo = ["Parsed option /b with address $0000\\n", "Parsed option /o with offset $0\\n"]
        bad = "!Bad address in /x option!\\n"
        for kind in ["socket", "pipe", "file"]:
            if kind == "socket" and socket is None:
                continue
            for args, expected, opens in [(refused, echo + [bad], False), (drawn, echo, True)]:
                with self.subTest(stdout=kind, args=args):
                    if kind == "file":
                        stdout = open(self.ws.path("report.txt"), "wb")
                        self.addCleanup(stdout.close)
                    else:
                        stdout = self.socket_stdout() if kind == "socket" else subprocess.PIPE
                    done, trace = self.traced(stdout, *args)
                    writes, opened = self.writes_before_open(trace, 1)
                    self.assertEqual((writes, opened), (expected, opens), trace)
                    self.assertEqual(done.stderr, b"")
                    self.assertEqual(done.returncode, 0 if opens else 1)

    def test_report_of_a_refused_stream_on_standard_error(self):
        # Standard output is the output: the same lines, one by one, on
        # standard error, then the stream's refusal; the dump never opened,
        # standard output's file never written.
        echo = ["Parsed option /b with address $0000\\n", "Parsed option /o with offset $0\\n"]
        rows = [
            (["/b:0", "/o:0", "in.bin", "out.bmp"],
             echo + ["!Output file is the program's standard output!\\n"]),
            (["/b:0", "/o:0", "/x:zz", "in.bin", "out.bmp"],
             echo + ["!Bad address in /x option!\\n"]),
        ]
        for args, expected in rows:
            with self.subTest(args=args):
                with open(self.ws.path("out.bmp"), "wb") as stdout:
                    done, trace = self.traced(stdout, *args, stderr=subprocess.DEVNULL)
                # Standard error is unbuffered: a line may be written in pieces.
                writes, opened = self.writes_before_open(trace, 2)
                self.assertEqual(("".join(writes), opened), ("".join(expected), False), trace)
                self.assertIsNone(re.search(r"^writev?\(1,", trace, re.M), trace)
                self.assertEqual(done.returncode, 1)
                self.assertEqual(self.ws.read("out.bmp"), b"")


if __name__ == "__main__":
    unittest.main()
