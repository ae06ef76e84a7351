#!/usr/bin/env python3
"""Runs quorvex end-to-end and fault test modules.

  run_e2e.py [--exe PATH] [--emulator CMD] [--crlf] [--platform posix|windows]
             [--dir FOLDER] [MODULE_OR_TEST ...]

With no module names every test_*.py of FOLDER runs (by default the folder of
this script, tests/e2e; tests/faults passes its own). The options set the
environment variables that quorvex_e2e reads (QUORVEX_EXE, QUORVEX_EMULATOR,
QUORVEX_CRLF, QUORVEX_PLATFORM), so the modules can also be run with
"python3 -m unittest" when those variables are set.

Exit status: 0 when every test passed, 1 on any failure or error or when no
test was collected, and 77 when every test that was collected was skipped as a
whole (CTest reports that as skipped). A test of which only some subTest rows
were skipped counts as run.
"""

import argparse
import os
import sys
import unittest

SKIPPED_ALL = 77


def test_ids(suite):
    for test in suite:
        if isinstance(test, unittest.TestSuite):
            yield from test_ids(test)
        else:
            yield test.id()


def main(argv):
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--exe", help="quorvex executable to test")
    parser.add_argument("--emulator", help="command prefix, e.g. wine")
    parser.add_argument("--crlf", action="store_true", help="accept CRLF line ends")
    parser.add_argument("--platform", choices=["posix", "windows"])
    parser.add_argument("--dir", help="folder of the test modules (default: this script's)")
    parser.add_argument("-v", "--verbose", action="store_true")
    parser.add_argument("tests", nargs="*", help="module names (test_usage) or dotted test ids")
    opts = parser.parse_args(argv)

    if opts.exe:
        os.environ["QUORVEX_EXE"] = os.path.abspath(opts.exe)
    if opts.emulator is not None:
        os.environ["QUORVEX_EMULATOR"] = opts.emulator
    if opts.crlf:
        os.environ["QUORVEX_CRLF"] = "1"
    if opts.platform:
        os.environ["QUORVEX_PLATFORM"] = opts.platform

    here = os.path.dirname(os.path.abspath(__file__))
    folder = os.path.abspath(opts.dir) if opts.dir else here
    # quorvex_e2e lives here; the modules may live in another folder.
    sys.path.insert(0, here)
    if folder != here:
        sys.path.insert(0, folder)
    loader = unittest.TestLoader()
    if opts.tests:
        suite = loader.loadTestsFromNames([t[:-3] if t.endswith(".py") else t for t in opts.tests])
    else:
        suite = loader.discover(folder, pattern="test_*.py", top_level_dir=folder)
    collected = set(test_ids(suite))

    print("quorvex under test: %s" % os.environ.get("QUORVEX_EXE", "(default build tree)"))
    result = unittest.TextTestRunner(verbosity=2, stream=sys.stdout).run(suite)
    sys.stdout.flush()
    if not result.wasSuccessful():
        return 1
    if result.testsRun == 0:
        print("no test was collected")
        return 1
    # A skipped subTest row is listed under its own id, "<test id> (<row>)",
    # so only whole tests match the collected ids.
    if collected <= {test.id() for test, _ in result.skipped}:
        return SKIPPED_ALL
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
