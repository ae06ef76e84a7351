#!/usr/bin/env python3
"""Checks the Windows download as a user gets it.

  check-windows-zip.py ZIP NATIVE_QUORVEX WINE_PREFIX

Unpacks ZIP (quorvex-<version>-win64.zip) into a temporary folder and checks:
its exact list of files; that the two programs are stripped and import no DLL
beyond the system's (none of the compiler's, no zlib1.dll: zlib is linked in);
that the texts have CR LF line ends and README.txt and
LICENSE.txt are README.md and LICENSE; and that the unpacked quorvex.exe and
quorvex-origin.exe, run under Wine (cmake/wine-run.sh, with its own prefix
WINE_PREFIX), draw from samples/sample.bin and from its VICE snapshot the same
bitmap, byte for byte, as NATIVE_QUORVEX draws from the sample.
"""

import gzip
import os
import re
import shutil
import struct
import subprocess
import sys
import tempfile
import zipfile

ROOT = os.path.normpath(os.path.join(os.path.dirname(os.path.abspath(__file__)), ".."))
LAUNCHER = os.path.join(ROOT, "cmake", "wine-run.sh")
SAMPLE = os.path.join(ROOT, "samples", "sample.bin")
# VICE 3.10's snapshot with the current sample as its RAM (samples/README.md).
SNAPSHOT = os.path.join(ROOT, "samples", "sample.vsf.gz")
PROGRAMS = ["quorvex.exe", "quorvex-origin.exe", "quorvex-caves.exe"]
TEXTS = ["README.txt", "LICENSE.txt", "quorvex.txt", "quorvex-origin.txt", "quorvex-caves.txt"]
# The DLLs that every Windows system has, which a program may import.
SYSTEM_DLLS = {"kernel32.dll", "user32.dll", "shlwapi.dll", "comdlg32.dll", "msvcrt.dll",
               "advapi32.dll", "shell32.dll", "ole32.dll", "gdi32.dll", "ntdll.dll",
               "ucrtbase.dll"}

failures = []


def check(condition, what):
    print(("ok    " if condition else "FAIL  ") + what)
    if not condition:
        failures.append(what)


def stripped(data):
    """A PE file without a COFF symbol table."""
    pe = struct.unpack_from("<I", data, 0x3C)[0]
    if data[pe:pe + 4] != b"PE\0\0":
        return False
    symbols_at, symbols = struct.unpack_from("<II", data, pe + 4 + 8)
    return symbols_at == 0 and symbols == 0


def imported_dlls(data):
    """The names of the DLLs in a PE32+ file's import table, in lower case."""
    pe = struct.unpack_from("<I", data, 0x3C)[0]
    sections, optional_size = struct.unpack_from("<H12xH", data, pe + 6)
    optional = pe + 24
    if struct.unpack_from("<H", data, optional)[0] != 0x20B:
        raise ValueError("not a PE32+ file")
    import_rva = struct.unpack_from("<I", data, optional + 112 + 8)[0]
    table = optional + optional_size
    spans = [struct.unpack_from("<8xII4xI", data, table + 40 * i) for i in range(sections)]

    def offset(rva):
        for size, address, raw in spans:
            if address <= rva < address + size:
                return rva - address + raw
        raise ValueError("RVA 0x%x in no section" % rva)

    names = []
    if import_rva == 0:
        return names
    entry = offset(import_rva)
    while True:
        name_rva = struct.unpack_from("<12xI", data, entry)[0]
        if name_rva == 0:
            return names
        start = offset(name_rva)
        names.append(data[start:data.index(b"\0", start)].decode("ascii").lower())
        entry += 20


def crlf_only(data):
    return data.count(b"\n") > 0 and data.count(b"\n") == data.count(b"\r\n") \
        and data.count(b"\r") == data.count(b"\r\n")


def run(args, cwd):
    return subprocess.run(args, cwd=cwd, stdin=subprocess.DEVNULL, stdout=subprocess.PIPE,
                          stderr=subprocess.PIPE, timeout=300)


def main(argv):
    if len(argv) != 3:
        print(__doc__)
        return 2
    archive, native, prefix = (os.path.abspath(a) for a in argv)
    name = os.path.basename(archive)
    match = re.fullmatch(r"(quorvex-[0-9.]+-win64)\.zip", name)
    check(match is not None, "the archive is named quorvex-<version>-win64.zip: " + name)
    top = match.group(1) if match else name[:-4]

    with zipfile.ZipFile(archive) as z:
        names = sorted(i.filename for i in z.infolist() if not i.is_dir())
        expected = sorted(top + "/" + f for f in PROGRAMS + TEXTS)
        check(names == expected, "the archive holds exactly %s%s"
              % (", ".join(expected), "" if names == expected else " (it holds %s)" % names))
        work = tempfile.mkdtemp(prefix="quorvex-zip-")
        try:
            z.extractall(work)
            return check_unpacked(os.path.join(work, top), native, prefix, work)
        finally:
            subprocess.run(["/bin/sh", LAUNCHER, prefix, "--stop"])
            shutil.rmtree(work, True)


def check_unpacked(folder, native, prefix, work):
    def read(*path):
        with open(os.path.join(*path), "rb") as f:
            return f.read()

    for program in PROGRAMS:
        if not os.path.exists(os.path.join(folder, program)):
            continue
        data = read(folder, program)
        check(stripped(data), program + " is stripped")
        dlls = imported_dlls(data)
        foreign = sorted(set(dlls) - SYSTEM_DLLS)
        check(dlls and not foreign, "%s imports only the system's DLLs (%s)"
              % (program, ", ".join(foreign) if foreign else ", ".join(dlls)))
    for text in TEXTS:
        if os.path.exists(os.path.join(folder, text)):
            check(crlf_only(read(folder, text)), text + " has CR LF line ends only")
    for text, source in (("README.txt", "README.md"), ("LICENSE.txt", "LICENSE")):
        if os.path.exists(os.path.join(folder, text)):
            check(read(folder, text) == read(ROOT, source).replace(b"\n", b"\r\n"),
                  text + " is " + source)
    if os.path.exists(os.path.join(folder, "quorvex.txt")):
        manual = read(folder, "quorvex.txt")
        check(b"\b" not in manual and b"EXIT STATUS" in manual,
              "quorvex.txt is the man page as plain text")

    # The pictures: the native build's from the sample is the reference.
    shutil.copyfile(SAMPLE, os.path.join(work, "sample.bin"))
    with gzip.open(SNAPSHOT, "rb") as f, open(os.path.join(work, "cave.vsf"), "wb") as out:
        out.write(f.read())
    done = run([native, "sample.bin", "native.bmp"], work)
    check(done.returncode == 0, "the native quorvex draws the sample")
    wine = ["/bin/sh", LAUNCHER, prefix]
    exe = os.path.join(folder, "quorvex.exe")
    origin_exe = os.path.join(folder, "quorvex-origin.exe")

    done = run(wine + [exe, "sample.bin", "windows.bmp"], work)
    check(done.returncode == 0 and done.stderr == b"",
          "quorvex.exe under Wine draws the sample (status %d, error stream %r)"
          % (done.returncode, done.stderr[:200]))
    check(done.stdout.endswith(b"Bitmap created successfully.\r\n"),
          "quorvex.exe reports success with CR LF line ends")

    done = run(wine + [origin_exe, "cave.vsf"], work)
    check((done.returncode, done.stdout, done.stderr) == (0, b"/o:d1\r\n", b""),
          "quorvex-origin.exe under Wine prints /o:d1 for the x64sc 3.10 snapshot (got %r)"
          % ((done.returncode, done.stdout, done.stderr),))
    switch = done.stdout.decode("ascii", "replace").strip()
    done = run(wine + [exe, switch, "cave.vsf", "snapshot.bmp"], work)
    check(done.returncode == 0, "quorvex.exe under Wine draws the snapshot with " + switch)

    for picture in ("windows.bmp", "snapshot.bmp"):
        both = all(os.path.exists(os.path.join(work, p)) for p in ("native.bmp", picture))
        check(both and read(work, picture) == read(work, "native.bmp"),
              picture + " is byte for byte the native build's picture of the sample")
    return 1 if failures else 0


if __name__ == "__main__":
    code = main(sys.argv[1:])
    if failures:
        print("%d check(s) failed" % len(failures))
    sys.exit(code)
