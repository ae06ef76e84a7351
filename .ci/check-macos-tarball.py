#!/usr/bin/env python3
"""Checks the macOS download as a user gets it.

  check-macos-tarball.py TARBALL

TARBALL is quorvex-<version>-macos.tar.gz. Checks: its exact list of files,
all in one folder of its own name, and that the README names each of them;
that the two programs are executable universal Mach-O files holding an
x86_64 and an arm64 program for macOS (read from the files' own headers), the
arm64 one signed (macOS runs no unsigned arm64 program), each loading no
library beyond the system's (zlib and the C++ library are linked in); and
that the manual pages are the gzipped pages of doc/ and the documents are
the sources' own. The programs cannot run here.
"""

import gzip
import os
import re
import struct
import sys
import tarfile

ROOT = os.path.normpath(os.path.join(os.path.dirname(os.path.abspath(__file__)), ".."))
PROGRAMS = ["quorvex", "quorvex-origin", "quorvex-caves"]
# Mach-O: the processor types and the load commands read here.
CPU_X86_64 = 0x01000007
CPU_ARM64 = 0x0100000C
ARCHITECTURES = {CPU_X86_64: "x86_64", CPU_ARM64: "arm64"}
MH_EXECUTE = 2
LC_LOAD_DYLIB = 0x0C
LC_LOAD_WEAK_DYLIB = 0x80000018
LC_REEXPORT_DYLIB = 0x8000001F
LC_CODE_SIGNATURE = 0x1D
LC_BUILD_VERSION = 0x32
PLATFORM_MACOS = 1
# The libraries that every Mac has, which a program may load.
SYSTEM_LIBRARIES = ("/usr/lib/", "/System/Library/")

failures = []


def check(condition, what):
    print(("ok    " if condition else "FAIL  ") + what)
    if not condition:
        failures.append(what)


def slices(data):
    """The (processor type, bytes) of each program in a universal file."""
    magic, count = struct.unpack_from(">II", data, 0)
    if magic != 0xCAFEBABE:
        raise ValueError("not a universal Mach-O file (magic 0x%08x)" % magic)
    result = []
    for i in range(count):
        cpu, _, offset, size, _ = struct.unpack_from(">iiIII", data, 8 + 20 * i)
        if offset + size > len(data):
            raise ValueError("slice %d runs past the end of the file" % i)
        result.append((cpu & 0xFFFFFFFF, data[offset:offset + size]))
    return result


def load_commands(program):
    """The header's processor type and file type, and (command, bytes) of each load command."""
    magic, cpu, _, filetype, count, size = struct.unpack_from("<IiiIII", program, 0)
    if magic != 0xFEEDFACF:
        raise ValueError("not a 64-bit Mach-O program (magic 0x%08x)" % magic)
    commands = []
    at = 32
    for _ in range(count):
        command, length = struct.unpack_from("<II", program, at)
        if length < 8 or at + length > 32 + size:
            raise ValueError("a load command runs past the header")
        commands.append((command, program[at:at + length]))
        at += length
    return cpu & 0xFFFFFFFF, filetype, commands


def dylib_name(command):
    offset = struct.unpack_from("<I", command, 8)[0]
    return command[offset:].split(b"\0", 1)[0].decode()


def check_program(name, data):
    try:
        parts = slices(data)
    except (ValueError, struct.error) as error:
        check(False, "%s: %s" % (name, error))
        return
    found = sorted(ARCHITECTURES.get(cpu, "0x%x" % cpu) for cpu, _ in parts)
    check(found == ["arm64", "x86_64"], "%s holds programs for arm64 and x86_64 (%s)"
          % (name, ", ".join(found)))
    for cpu, program in parts:
        arch = ARCHITECTURES.get(cpu, "0x%x" % cpu)
        try:
            inner_cpu, filetype, commands = load_commands(program)
        except (ValueError, struct.error) as error:
            check(False, "%s (%s): %s" % (name, arch, error))
            continue
        check(inner_cpu == cpu, "%s (%s): the program's header names the same processor" % (name, arch))
        check(filetype == MH_EXECUTE, "%s (%s): an executable" % (name, arch))
        platforms = [struct.unpack_from("<III", body, 8) for command, body in commands
                     if command == LC_BUILD_VERSION]
        check(len(platforms) == 1 and platforms[0][0] == PLATFORM_MACOS,
              "%s (%s): built for macOS%s" % (name, arch, "".join(
                  " %d.%d" % (minos >> 16, (minos >> 8) & 0xFF) for _, minos, _ in platforms)))
        libraries = [dylib_name(body) for command, body in commands
                     if command in (LC_LOAD_DYLIB, LC_LOAD_WEAK_DYLIB, LC_REEXPORT_DYLIB)]
        foreign = [lib for lib in libraries if not lib.startswith(SYSTEM_LIBRARIES)]
        check(libraries and not foreign, "%s (%s): loads only the system's libraries (%s)"
              % (name, arch, ", ".join(libraries) or "none"))
        if cpu == CPU_ARM64:
            check(any(command == LC_CODE_SIGNATURE for command, _ in commands),
                  "%s (%s): signed" % (name, arch))


def main():
    if len(sys.argv) != 2:
        sys.exit(__doc__)
    path = sys.argv[1]
    top = os.path.basename(path)
    match = re.fullmatch(r"(quorvex-[0-9.]+-macos)\.tar\.gz", top)
    check(match is not None, "the file is named quorvex-<version>-macos.tar.gz (%s)" % top)
    if match is None:
        return 1
    top = match.group(1)
    pages = ["share/man/man1/%s.1.gz" % program for program in PROGRAMS]
    documents = {"share/doc/quorvex/LICENSE": "LICENSE", "share/doc/quorvex/README.md": "README.md",
                 "share/doc/quorvex/CHANGELOG.md": "CHANGELOG.md"}
    expected = sorted(["bin/" + program for program in PROGRAMS] + pages + list(documents))

    with tarfile.open(path, "r:gz") as tarball:
        members = tarball.getmembers()
        outside = [m.name for m in members if m.name != top and not m.name.startswith(top + "/")]
        check(not outside, "every entry lies in the folder %s/ (%s)" % (top, ", ".join(outside) or "all do"))
        kinds = [m.name for m in members if not (m.isfile() or m.isdir())]
        check(not kinds, "only files and folders (%s)" % (", ".join(kinds) or "no links, no devices"))
        files = {m.name[len(top) + 1:]: m for m in members if m.isfile()}
        check(sorted(files) == expected, "the files are exactly: " + ", ".join(expected)
              + ("" if sorted(files) == expected else " (found: %s)" % ", ".join(sorted(files))))

        def read(name):
            return tarball.extractfile(files[name]).read() if name in files else None

        for program in PROGRAMS:
            name = "bin/" + program
            if name not in files:
                continue
            check(files[name].mode & 0o111 == 0o111, "%s is executable (mode %o)" % (name, files[name].mode))
            check_program(name, read(name))
        for program, name in zip(PROGRAMS, pages):
            if name in files:
                with open(os.path.join(ROOT, "doc", program + ".1"), "rb") as source:
                    check(gzip.decompress(read(name)) == source.read(),
                          "%s is doc/%s.1, gzipped" % (name, program))
        for name, source_name in documents.items():
            if name in files:
                with open(os.path.join(ROOT, source_name), "rb") as source:
                    check(read(name) == source.read(), "%s is %s" % (name, source_name))

    with open(os.path.join(ROOT, "README.md"), encoding="utf-8") as readme:
        text = readme.read()
    for name in expected:
        check("`%s`" % name in text, "the README names `%s`" % name)
    if failures:
        print("%d check(s) failed" % len(failures))
        return 1
    print("the macOS tarball is as the README describes it")
    return 0


if __name__ == "__main__":
    sys.exit(main())
