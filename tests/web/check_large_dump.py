#!/usr/bin/env python3
"""An Emscripten build's view of a file is a copy, so it maps only the part of
the dump that its window reaches: a dump far larger than its memory draws,
and its memory does not grow with the dump.

  check_large_dump.py EMULATOR... QUORVEX_JS

Runs the node build of quorvex (under the given emulator command: node and
its options) on the sample, then on sparse files that hold the sample at
their start, of 1 GiB and of 4 GiB - 1 (beyond the 2 GiB that its memory can
grow to): each must draw the sample's picture with the sample's report but
for its length, and the largest resident memory of the runs after the
sample's may be at most 64 MiB above the sample's (a copy of the whole dump
would be 1 GiB).

Prints a line per case and "N passed, N failed"; exit status 0 when all
passed.
"""

import os
import resource
import subprocess
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
SAMPLE = os.path.join(HERE, "..", "..", "samples", "sample.bin")
MiB = 1 << 20


def sparse_dump(path, length):
    with open(SAMPLE, "rb") as source, open(path, "wb") as target:
        target.write(source.read())
        target.truncate(length)


def report(work, name, length):
    return ('Opened input file : "%s"\n : Length is %d\nActive mapping : $0000 - $%x\n'
            "Creating bitmap...\nBitmap created successfully.\n"
            % (os.path.join(work, name), length, length - 1))


def largest_child_memory():
    # Linux gives ru_maxrss in KiB: the largest of every child waited for.
    return resource.getrusage(resource.RUSAGE_CHILDREN).ru_maxrss * 1024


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

        sparse_dump(os.path.join(work, "sample.bin"), 0x10000)
        small = run("sample.bin", "sample.bmp")
        baseline = largest_child_memory()
        with open(os.path.join(work, "sample.bmp"), "rb") as picture:
            reference = picture.read() if small.returncode == 0 else None

        for name, length, title in [("grown.bin", 1 << 30, "a 1 GiB dump"),
                                    ("large.bin", 0xFFFFFFFF, "a 4 GiB - 1 dump")]:
            sparse_dump(os.path.join(work, name), length)
            result = run(name, name + ".bmp")
            problems = []
            if (result.stdout.decode("latin-1") != report(work, name, length) or
                    result.returncode != 0 or result.stderr):
                problems.append("status %d, standard output:\n%s\nstandard error:\n%s" % (
                    result.returncode, result.stdout.decode("latin-1"),
                    result.stderr.decode("latin-1")))
            elif reference is None:
                problems.append("the 64 KiB sample failed: " + small.stdout.decode("latin-1"))
            else:
                with open(os.path.join(work, name + ".bmp"), "rb") as picture:
                    if picture.read() != reference:
                        problems.append("another picture than the sample's")
            grown = largest_child_memory() - baseline
            if grown > 64 * MiB:
                problems.append("the run held %d MiB more than the sample's" % (grown // MiB))
            os.remove(os.path.join(work, name))
            results.append((title + " draws the sample's picture, its memory not grown", problems))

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
