#!/usr/bin/env python3
"""Runs quorvex system-test modules: the one runner of tests/system.

  run_tests.py [--exe PATH] [--origin-exe PATH] [--emulator CMD] [--crlf]
               [--platform posix|windows] [--dir FOLDER] [MODULE_OR_TEST ...]

CTest runs it as "python3 -m run_tests test_<module>" with PYTHONPATH naming
this folder and the modules' folder (cmake/PythonTests.cmake). By hand it can
also be started by its path; with no module names every test_*.py of FOLDER
runs (by default tests/system). The options set the environment variables
that quorvex_e2e reads (QUORVEX_EXE, QUORVEX_ORIGIN_EXE, QUORVEX_EMULATOR,
QUORVEX_CRLF, QUORVEX_PLATFORM), so the modules can also be run with
"python3 -m unittest" when those variables and PYTHONPATH are set.

Exit status: 0 when every test passed, 1 on any failure or error or when no
test was collected, and 77 (SKIPPED_ALL) when every test that was collected
was skipped as a whole (CTest reports that as skipped). A test of which only
some subTest rows were skipped counts as run.
"""

import argparse
import os
import sys
import unittest

SKIPPED_ALL = 77

MODULES = os.path.normpath(os.path.join(os.path.dirname(os.path.abspath(__file__)), "..",
                                        "system"))


def test_ids(suite):
    for test in suite:
        if isinstance(test, unittest.TestSuite):
            yield from test_ids(test)
        else:
            yield test.id()


def main(argv):
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--exe", help="quorvex executable to test")
    parser.add_argument("--origin-exe", help="quorvex-origin executable to test")
    parser.add_argument("--emulator", help="command prefix, e.g. wine")
    parser.add_argument("--crlf", action="store_true", help="accept CRLF line ends")
    parser.add_argument("--platform", choices=["posix", "windows"])
    parser.add_argument("--dir", default=MODULES,
                        help="folder of the test modules (default: tests/system)")
    parser.add_argument("tests", nargs="*",
                        help="module names (test_usage) or dotted test ids")
    opts = parser.parse_args(argv)

    if opts.exe:
        os.environ["QUORVEX_EXE"] = os.path.abspath(opts.exe)
    if opts.origin_exe:
        os.environ["QUORVEX_ORIGIN_EXE"] = os.path.abspath(opts.origin_exe)
    if opts.emulator is not None:
        os.environ["QUORVEX_EMULATOR"] = opts.emulator
    if opts.crlf:
        os.environ["QUORVEX_CRLF"] = "1"
    if opts.platform:
        os.environ["QUORVEX_PLATFORM"] = opts.platform

    # Under CTest PYTHONPATH names the folder already; started by hand, the
    # runner finds the modules there itself.
    folder = os.path.abspath(opts.dir)
    if folder not in (os.path.abspath(p) for p in sys.path):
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
