#!/usr/bin/env python3
"""An Emscripten build's memory grows with the dump, and a dump too large for
it is a file error, not an abort.

  check_large_dump.py EMULATOR... QUORVEX_JS

Runs the node build of quorvex (under the given emulator command: node and
its options) on sparse files that hold the sample at their start:

- 1 GiB: the copy that stands for the dump's mapping needs the memory to
  grow far beyond its start; the run must succeed with the 64 KiB sample's
  picture;
- 4 GiB - 1: memory grows to 2 GiB at most, so the copy cannot be made; the
  run must end with the file library's report of the failed mapping (no file
  name, the system's code and text) and status 1, with nothing on the error
  stream, where an abort would print.

Prints a line per case and "N passed, N failed"; exit status 0 when both
passed.
"""

import os
import re
import subprocess
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
SAMPLE = os.path.join(HERE, "..", "..", "samples", "sample.bin")


def sparse_dump(path, length):
    with open(SAMPLE, "rb") as source, open(path, "wb") as target:
        target.write(source.read())
        target.truncate(length)


def head(work, name, length):
    return ('Opened input file : "%s"\n : Length is %d\nActive mapping : $0000 - $%x\n'
            "Creating bitmap...\n" % (os.path.join(work, name), length, length - 1))


def main(argv):
    if len(argv) < 2:
        print(__doc__)
        return 2
    command = argv[:-1] + [os.path.abspath(argv[-1])]
    results = []
    with tempfile.TemporaryDirectory(prefix="quorvex-large-") as work:
        work = os.path.realpath(work)

        def run(name, output):
            return subprocess.run(command + [name, output], cwd=work, stdin=subprocess.DEVNULL,
                                  capture_output=True, timeout=300)

        def case(title, problems):
            results.append((title, problems))

        sparse_dump(os.path.join(work, "sample.bin"), 0x10000)
        sparse_dump(os.path.join(work, "grown.bin"), 1 << 30)
        sparse_dump(os.path.join(work, "large.bin"), 0xFFFFFFFF)

        small = run("sample.bin", "sample.bmp")
        grown = run("grown.bin", "grown.bmp")
        problems = []
        expected = head(work, "grown.bin", 1 << 30) + "Bitmap created successfully.\n"
        if grown.stdout.decode("latin-1") != expected or grown.returncode != 0 or grown.stderr:
            problems.append("status %d, standard output:\n%s\nstandard error:\n%s" % (
                grown.returncode, grown.stdout.decode("latin-1"), grown.stderr.decode("latin-1")))
        elif small.returncode != 0:
            problems.append("the 64 KiB sample failed: " + small.stdout.decode("latin-1"))
        else:
            with open(os.path.join(work, "sample.bmp"), "rb") as a, \
                    open(os.path.join(work, "grown.bmp"), "rb") as b:
                if a.read() != b.read():
                    problems.append("the 1 GiB dump gives another picture than the sample")
        case("a 1 GiB dump renders the sample's picture (memory grows)", problems)

        large = run("large.bin", "large.bmp")
        stdout = large.stdout.decode("latin-1")
        pattern = re.compile(re.escape(head(work, "large.bin", 0xFFFFFFFF) + "!\n <No file name> : ")
                             + r"0x[0-9A-F]{8}\n .+!\n\Z", re.S)
        problems = []
        if not pattern.match(stdout):
            problems.append("standard output:\n" + stdout)
        if large.stderr:
            problems.append("standard error:\n" + large.stderr.decode("latin-1"))
        if large.returncode != 1:
            problems.append("exit status %d" % large.returncode)
        case("a 4 GiB - 1 dump, too large for memory, is a file error", problems)

    failed = 0
    for title, problems in results:
        if problems:
            failed += 1
            print("FAIL " + title + "\n  " + "\n  ".join(problems))
        else:
            print("PASS " + title)
    print("%d passed, %d failed" % (len(results) - failed, failed))
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
