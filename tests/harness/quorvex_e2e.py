"""The harness of the quorvex system tests (tests/system).

The tests run the real programs as child processes and compare their
standard output byte for byte, their standard error (empty but where a run's
own files are its standard streams), their exit status and the bitmap they
write. This module holds what every test module
shares: the program's fixed texts, the dump layouts and an independent
reference renderer, the one way to run a program (run_program), and the test
case bases (QuorvexTestCase, and DumpTestCase for cases whose runs read one
dump).

Environment (CTest sets every one from the build; cmake/PythonTests.cmake):
  QUORVEX_EXE          the quorvex executable under test (default: the one in
                       build/dev)
  QUORVEX_ORIGIN_EXE   the quorvex-origin executable under test (default: the
                       one in build/dev)
  QUORVEX_CAVES_EXE    the quorvex-caves executable under test (default: the
                       one in build/dev)
  QUORVEX_EMULATOR     optional command prefix for both, split with shlex
                       (Wine's launcher, QEMU)
  QUORVEX_CRLF=1       standard output lines may end in "\\r\\n"; they are
                       normalised to "\\n" before comparing
  QUORVEX_PLATFORM     "posix" (default on POSIX hosts) or "windows"; cases that
                       rely on POSIX file-system behaviour are skipped on windows
  QUORVEX_WINE_DRIVE   drive that stands for "/" when a windows build runs under
                       an emulator on a POSIX host (default "Z:")
  QUORVEX_RUNTIME      "native" (default) or "node": the programs are
                       Emscripten's node builds, which number system errors
                       their own way (file errors are then checked for their
                       shape only, as for windows), and which node starts with
                       /dev/null over a standard stream the caller closed
  QUORVEX_RACE_ROUNDS  rounds of every race (default 50); not set by CTest, so
                       QUORVEX_RACE_ROUNDS=1000 ctest -L race runs them longer
  QUORVEX_ERROR_TEXT   the helper that prints the C library's description of
                       an error code (tests/support/ErrorText.cpp), built like
                       the program under test and run as it is (default: the
                       one in build/dev; POSIX builds only)
The helper programs some modules start (QUORVEX_HOLD_BITMAP, QUORVEX_TRY_OPEN,
QUORVEX_SEAMS_EXE, QUORVEX_NATIVE_EXE) are named where they are used.
"""

import functools
import gzip
import ntpath
import os
import posixpath
import random
import re
import shlex
import shutil
import struct
import subprocess
import tempfile
import time
import unittest

ROOT = os.path.normpath(os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", ".."))
SAMPLE = os.path.join(ROOT, "samples", "sample.bin")
EARLIER_SAMPLE = os.path.join(ROOT, "tests", "fixtures", "earlier-sample", "sample.bin.gz")
RUN_TIMEOUT = 60  # seconds; a run that takes longer hangs
RACE_ROUNDS = int(os.environ.get("QUORVEX_RACE_ROUNDS", "50"))


def _program(variable, *default):
    """The program a variable names, else the default build tree's."""
    return os.path.abspath(os.environ.get(variable) or os.path.join(ROOT, "build", "dev", *default))


def exe_path():
    return _program("QUORVEX_EXE", "app", "quorvex")


def origin_exe_path():
    return _program("QUORVEX_ORIGIN_EXE", "tools", "quorvex-origin")


def caves_exe_path():
    return _program("QUORVEX_CAVES_EXE", "tools", "quorvex-caves")


def helper_program(variable, *default):
    """A helper program that a variable names, else the default build tree's;
    fails the case when there is none."""
    path = _program(variable, *default)
    if not os.access(path, os.X_OK):
        raise AssertionError("%s names no executable: %r" % (variable, path))
    return path


def sample_bytes():
    """The bundled sample dump, samples/sample.bin."""
    with open(SAMPLE, "rb") as f:
        return f.read()


def earlier_sample_bytes():
    """The sample before it held a cave table (tests/fixtures/earlier-sample):
    the dump whose picture the emulators' files in tests/fixtures give."""
    with open(EARLIER_SAMPLE, "rb") as f:
        return gzip.decompress(f.read())


def emulator_prefix():
    return shlex.split(os.environ.get("QUORVEX_EMULATOR", ""))


CRLF = os.environ.get("QUORVEX_CRLF", "") == "1"
PLATFORM = os.environ.get("QUORVEX_PLATFORM", "windows" if os.name == "nt" else "posix").lower()
IS_WINDOWS = PLATFORM == "windows"
ON_NODE = os.environ.get("QUORVEX_RUNTIME", "native").lower() == "node"
# Whether a file error's code and text are this host's C library's (so they
# can be checked exactly) or the build's own.
OWN_ERROR_CODES = IS_WINDOWS or ON_NODE

posix_only = unittest.skipIf(IS_WINDOWS, "POSIX file-system case; not run for the windows build")

# --------------------------------------------------------------------------
# Fixed texts of the program.

USAGE = (
    "\n"
    "BoulderDash cave dumper (c64 implementation).\n"
    "Creates a bitmap image of the current cave from a memory dump of the game.\n"
    "v0.4\n"
    "\n"
    "Quorvex [/b:base_addr] [/o:origin] [/v:version_no]\n"
    "            [/x:excave] [/c:coldata] [/g:chardata]\n"
    "            [/l:lattice ] InputFile OutputFile\n"
    "\n"
    "  base_addr  : The c64 address to assign to the origin of the InputFile.\n"
    "               Defaults to $0000. Hex number.\n"
    "  origin     : Set where mapping begins. Measured in bytes from the start of\n"
    "               the InputFile. Defaults to $0. Hex number.\n"
    "  version_no : The BoulderDash version number. Currently 1 (default) or 2.\n"
    "  excave     : The address of the expanded cave. Hex number.\n"
    "  coldata    : The address of the colour data. Hex number.\n"
    "  chardata   : The address of the charcter data. Hex number.\n"
    "  lattice    : The address of the lattice (for hidden out-boxes). Hex number.\n"
    "  InputFile  : The memory dump from which to generate the cave bitmap.\n"
    "  OutputFile : The name of the bitmap to create.\n"
    "\n"
)

MUST_SPECIFY = "!Must specify both an input and output file!\n"
CREATING = "Creating bitmap...\n"
SUCCESS = "Bitmap created successfully.\n"
LATTICE_WARNING = "Lattice not in mapping, no out-boxes marked.\n"
EMPTY_INPUT = "!Input file is empty!\n"
ORIGIN_BEYOND = "!Origin is beyond the end of the input file!\n"
COLOUR_FAIL = "!Buffered colour info not in mapping!\n"
CHARSET_FAIL = "!Character set not in mapping!\n"
EXCAVE_FAIL = "!Expanded cave not in mapping!\n"
VERSION_FAIL = "!The '/v' option only supports 1 (default) or 2 as a parameter!\n"
RETOOL = "Re-tooling for BoulderDash 2.\n"


def parsing_error(arg):
    return "!Parsing error ('" + arg + "')!\n"


def opened_lines(full_path, length):
    return 'Opened input file : "%s"\n : Length is %d\n' % (full_path, length)


def mapping_line(base, end):
    """The window line for C64 addresses base .. end-1 (end exclusive): the
    last address as it is, past 32 bits too; the empty window from $0000
    shows $ffffffff."""
    return "Active mapping : $%04x - $%x\n" % (base, end - 1 if end > 0 else 0xFFFFFFFF)


@functools.lru_cache(maxsize=None)
def system_description(code):
    """The description of an error code by the C library of the build under
    test, as quorvex_error_text prints it. The helper is built with the same
    toolchain as the program and run the way the program is run (through the
    emulator), so that a musl or an s390x build is held to its own C
    library's texts, never to those of the C library under this Python."""
    helper = helper_program("QUORVEX_ERROR_TEXT", "tests", "support", "quorvex_error_text")
    completed = subprocess.run(emulator_prefix() + [helper, str(code)], stdin=subprocess.DEVNULL,
                               stdout=subprocess.PIPE, stderr=subprocess.PIPE,
                               timeout=RUN_TIMEOUT, env=program_environment())
    text = completed.stdout.decode("latin-1")
    if completed.returncode != 0 or completed.stderr or not text.endswith("\n"):
        raise AssertionError("%s %d: status %d, output %r, errors %r" % (
            helper, code, completed.returncode, text, completed.stderr))
    return text[:-1]


def file_error_text(path_text, code, description=None):
    """The report of a file-library failure on a named file: "!", the quoted
    path, the code, the system's description (by default the one the build's
    own C library gives, system_description) and the closing "!"."""
    if description is None:
        description = system_description(code)
    return '!\n"%s"\n 0x%08X\n %s!\n' % (path_text, code, description)


def unnamed_error_text(code):
    """The report of a file-library failure on an object without a file name
    (the output's mapping)."""
    return "!\n <No file name> : 0x%08X\n %s!\n" % (code, system_description(code))


# --------------------------------------------------------------------------
# Data blocks and default addresses.

V1 = dict(base=0x0000, origin=0, excave=0x4003, coldata=0x2413, chardata=0x3000, lattice=0x0850)
V2 = dict(V1, excave=0x1003, coldata=0x24FA)
EXCAVE_SIZE = 3520
CHARSET_SIZE = 2048
LATTICE_SIZE = 880
COLOUR_SIZE = 3

WIDTH, HEIGHT = 640, 352
STRIDE = 320
PIXEL_OFFSET = 118
BMP_SIZE = 80 * 44 * 32 + 118

# The C64 palette as (red, green, blue), in colour-code order.
PALETTE_RGB = [
    (0, 0, 0),
    (255, 255, 255),
    (137, 64, 54),
    (122, 191, 199),
    (138, 70, 174),
    (104, 169, 65),
    (62, 49, 162),
    (208, 220, 113),
    (144, 95, 37),
    (92, 71, 0),
    (187, 119, 109),
    (85, 85, 85),
    (128, 128, 128),
    (172, 234, 168),
    (124, 112, 218),
    (171, 171, 171),
]

# The colour table exactly as it must appear in the file (blue, green, red, 0).
PALETTE_FILE_BYTES = bytes.fromhex(
    "00000000" "FFFFFF00" "36408900" "C7BF7A00"
    "AE468A00" "41A96800" "A2313E00" "71DCD000"
    "255F9000" "00475C00" "6D77BB00" "55555500"
    "80808000" "A8EAAC00" "DA707C00" "ABABAB00"
)


def layout(**changes):
    lay = dict(V1)
    lay.update(changes)
    return lay


def file_offset(lay, addr):
    return lay["origin"] + (addr - lay["base"])


def put(dump, lay, addr, data):
    """Store data at C64 address addr of a dump laid out as lay."""
    off = file_offset(lay, addr)
    assert 0 <= off and off + len(data) <= len(dump), "fixture does not fit the dump"
    dump[off:off + len(data)] = bytes(data)


def get(dump, lay, addr):
    return dump[file_offset(lay, addr)]


def blank_dump(length=0x10000, fill=0):
    return bytearray([fill]) * length


def noise(rng, n):
    return bytes(rng.randrange(256) for _ in range(n))


def border_tiles():
    for c in range(40):
        yield c, 0
        yield c, 21
    for r in range(1, 21):
        yield 0, r
        yield 39, r


def set_tile(dump, lay, col, row, code):
    put(dump, lay, lay["lattice"] + 40 * row + col, [code])


def scene_dump(seed, length=0x10000, lay=None, colours=None, boxes=(), inner_boxes=()):
    """A dump full of noise with a random character set and cave, the given
    colour bytes and a lattice of harmless codes with 4/5 at the listed tiles.

    The noise fills the whole file, so a renderer that reads a block from the
    wrong place draws something visibly different."""
    lay = lay or layout()
    rng = random.Random(seed)
    dump = bytearray(noise(rng, length))
    if colours is not None:
        put(dump, lay, lay["coldata"], colours)
    harmless = [0, 1, 2, 3, 6, 7, 0x0F, 0x14, 0x15, 0x84, 0x85, 0xFF]
    tiles = [rng.choice(harmless) for _ in range(LATTICE_SIZE)]
    for (c, r), code in list(boxes) + list(inner_boxes):
        tiles[40 * r + c] = code
    lo = file_offset(lay, lay["lattice"])
    if 0 <= lo and lo + LATTICE_SIZE <= length:
        put(dump, lay, lay["lattice"], tiles)
    return dump


# --------------------------------------------------------------------------
# Independent reference picture, computed pixel by pixel.


def reference_pixels(dump, lay):
    """Palette index of every pixel, as rows of 640 values, top row first."""
    base, origin = lay["base"], lay["origin"]
    end = base + (len(dump) - origin)

    def at(addr):
        return dump[origin + addr - base]

    entries = [0, at(lay["coldata"]), at(lay["coldata"] + 1), at(lay["coldata"] + 2)]
    index = [entries[0] % 16, entries[1] % 16, entries[2] % 16, entries[3] % 8]
    pix = []
    for y in range(HEIGHT):
        cell_row, line = divmod(y, 8)
        row = [0] * WIDTH
        for col in range(80):
            code = at(lay["excave"] + 80 * cell_row + col)
            bits = at(lay["chardata"] + 8 * code + line)
            for x in range(8):
                pair = (bits >> (6 - 2 * (x // 2))) & 3
                row[8 * col + x] = index[pair]
        pix.append(row)
    lat = lay["lattice"]
    if base <= lat and lat + LATTICE_SIZE <= end:
        for tx, ty in border_tiles():
            if at(lat + 40 * ty + tx) in (4, 5):
                paint_frame(pix, tx, ty)
    return pix


def paint_frame(pix, tx, ty, colour=1):
    """Outline of tile (tx, ty): a 16 x 16 pixel square, 2 pixels thick."""
    x0, y0 = 16 * tx, 16 * ty
    for dy in range(16):
        for dx in range(16):
            if dy < 2 or dy >= 14 or dx < 2 or dx >= 14:
                pix[y0 + dy][x0 + dx] = colour


def expected_headers():
    head = b"BM" + struct.pack("<IHHI", BMP_SIZE, 0, 0, 118)
    info = struct.pack("<IiiHHIIiiII", 40, 640, -352, 1, 4, 0, 0, 0, 0, 16, 0)
    return head + info + PALETTE_FILE_BYTES


def encode_bmp(pix):
    out = bytearray(expected_headers())
    for row in pix:
        for k in range(0, WIDTH, 2):
            out.append((row[k] << 4) | row[k + 1])
    return bytes(out)


def reference_bmp(dump, lay):
    return encode_bmp(reference_pixels(dump, lay))


def decode_pixels(data):
    """Palette indices of a 640 x 352 4-bit top-down pixel area."""
    pix = []
    for y in range(HEIGHT):
        start = PIXEL_OFFSET + y * STRIDE
        row = []
        for b in data[start:start + STRIDE]:
            row.append(b >> 4)
            row.append(b & 15)
        pix.append(row)
    return pix


def cell_rows(data, col, row):
    """The 8 pixel rows (4 bytes each) of character cell (col, row)."""
    return [
        bytes(data[PIXEL_OFFSET + (8 * row + j) * STRIDE + 4 * col:][:4]) for j in range(8)
    ]


# --------------------------------------------------------------------------
# Running the programs.


class Result:
    """A finished run of a program. stdout is its standard output as text
    (None when it went somewhere else than a pipe to the test), stderr its
    error stream as bytes and error_text the same as text; with QUORVEX_CRLF
    both texts have their "\\r\\n" line ends made "\\n"."""

    def __init__(self, completed, name):
        self.raw = completed.stdout
        self.stdout = _text(completed.stdout)
        self.stderr = completed.stderr
        self.error_text = _text(completed.stderr)
        self.status = completed.returncode
        self.args = completed.args
        self.name = name

    def __repr__(self):
        return "<%s %r -> %d>" % (self.name, self.args, self.status)


def _text(raw):
    if raw is None:
        return None
    if CRLF:
        raw = raw.replace(b"\r\n", b"\n")
    return raw.decode("latin-1")


def program_command(exe, args):
    """The command line that starts a program under test (through the
    emulator, if any) with args."""
    if not os.path.exists(exe):
        raise AssertionError(
            "program under test not found at %r; set QUORVEX_EXE, QUORVEX_ORIGIN_EXE or pass "
            "--exe" % exe
        )
    return emulator_prefix() + [exe] + list(args)


def program_environment():
    env = dict(os.environ)
    env.setdefault("WINEDEBUG", "-all")
    return env


def _settings(options):
    settings = dict(
        stdin=subprocess.DEVNULL,
        stdout=subprocess.PIPE,
        stderr=subprocess.PIPE,
        env=program_environment(),
    )
    settings.update(options)
    return settings


def run_program(exe, args, cwd, timeout=30, **options):
    """Runs a program under test to its end. Standard input is empty and both
    output streams are captured unless options (passed to subprocess.run)
    say otherwise, e.g. stdout=<file> or a preexec_fn."""
    completed = subprocess.run(program_command(exe, args), cwd=cwd, timeout=timeout,
                               **_settings(options))
    return Result(completed, os.path.basename(exe))


def start_program(exe, args, cwd, **options):
    """Starts a program under test as run_program would, and returns the
    process (subprocess.Popen) without waiting for it."""
    return subprocess.Popen(program_command(exe, args), cwd=cwd, **_settings(options))


def run_quorvex(args, cwd, timeout=30, **options):
    """Runs quorvex to its end (run_program)."""
    return run_program(exe_path(), args, cwd, timeout, **options)


class Workspace:
    """A fresh directory that serves as the program's working directory."""

    def __init__(self, directory):
        self.dir = directory

    def path(self, name):
        return os.path.join(self.dir, name)

    def write(self, name, data):
        p = self.path(name)
        os.makedirs(os.path.dirname(p), exist_ok=True)
        with open(p, "wb") as f:
            f.write(bytes(data))
        return name

    def read(self, name):
        with open(self.path(name), "rb") as f:
            return f.read()

    def exists(self, name):
        return os.path.lexists(self.path(name))

    def listing(self):
        return sorted(os.listdir(self.dir))

    def mkdir(self, name):
        os.makedirs(self.path(name), exist_ok=True)
        return name

    def run(self, *args, cwd=None, **options):
        """Runs the program here (or in the folder cwd below here); options
        go to run_quorvex."""
        return run_quorvex(args, cwd=self.path(cwd) if cwd else self.dir, **options)

    def full_path(self, name, cwd=None):
        """The full path the program prints for a name. Windows: computed
        lexically against the working directory. POSIX: the name's folder
        as the system resolves it (links and ".." followed), then its last
        component as given; lexically where the folder leads nowhere. Without
        a trailing "/"."""
        base = self.path(cwd) if cwd else self.dir
        if os.name == "nt":
            return ntpath.normpath(ntpath.join(base, name))
        if IS_WINDOWS:
            drive = os.environ.get("QUORVEX_WINE_DRIVE", "Z:")
            win_base = drive + base.replace("/", "\\")
            return ntpath.normpath(ntpath.join(win_base, name.replace("/", "\\")))
        joined = posixpath.join(base, name).rstrip("/") or "/"
        folder, last = posixpath.split(joined)
        if last in ("", ".", ".."):
            folder, last = joined, ""
        if not os.path.isdir(folder):
            return posixpath.normpath(posixpath.join(base, name))
        return posixpath.join(os.path.realpath(folder), last).rstrip("/") or "/"


class QuorvexTestCase(unittest.TestCase):
    maxDiff = None

    def setUp(self):
        # realpath: the program builds full paths from the physical working
        # directory, so the expected texts must start from the same one.
        root = os.path.realpath(tempfile.mkdtemp(prefix="quorvex-e2e-"))
        self.addCleanup(shutil.rmtree, root, True)
        self._root = root
        self._count = 0

    def workspace(self):
        """A new, empty working directory; one per case keeps cases apart."""
        self._count += 1
        d = os.path.join(self._root, "case%03d" % self._count)
        os.mkdir(d)
        return Workspace(d)

    def assertRun(self, res, stdout, status):
        """Exact standard output, empty standard error, exact exit status."""
        self.assertEqual(res.stdout, stdout, "standard output of %r" % (res,))
        self.assertEqual(res.stderr, b"", "standard error of %r" % (res,))
        self.assertEqual(res.status, status, "exit status of %r" % (res,))

    def assertFileError(self, res, before, path_text, code, description=None):
        """A file-library failure: the lines in `before`, then "!", the quoted
        path, the code, the description and "!", status 1. Exact on POSIX; a
        Windows or an Emscripten build reports its own code and text, so there
        any code and a non-empty description pass."""
        if OWN_ERROR_CODES:
            self.assertTrue(res.stdout.startswith(before), res.stdout)
            rest = res.stdout[len(before):]
            pattern = '\\A!\n"' + re.escape(path_text) + '"\n 0x[0-9A-F]{8}\n .+!\n\\Z'
            self.assertRegex(rest, re.compile(pattern, re.S))
            self.assertEqual(res.stderr, b"")
            self.assertEqual(res.status, 1)
        else:
            self.assertRun(res, before + file_error_text(path_text, code, description), 1)

    def assertUnnamedFileError(self, res, before, code):
        """The same for an object without a file name (the output's
        mapping), reported as " <No file name> : " and the code."""
        if OWN_ERROR_CODES:
            self.assertTrue(res.stdout.startswith(before), res.stdout)
            pattern = "\\A!\n <No file name> : 0x[0-9A-F]{8}\n .+!\n\\Z"
            self.assertRegex(res.stdout[len(before):], re.compile(pattern, re.S))
            self.assertEqual(res.stderr, b"")
            self.assertEqual(res.status, 1)
        else:
            self.assertRun(res, before + unnamed_error_text(code), 1)

    def requirePosix(self):
        """Skips the current case (or subTest row) for the windows build."""
        if IS_WINDOWS:
            self.skipTest("POSIX file-system case; not run for the windows build")

    def assertPicture(self, actual, expected):
        """Whole-file comparison that names the first differing pixel."""
        self.assertEqual(len(actual), len(expected), "file length")
        self.assertEqual(actual[:PIXEL_OFFSET], expected[:PIXEL_OFFSET], "headers and palette")
        if actual == expected:
            return
        got, want = decode_pixels(actual), decode_pixels(expected)
        bad = [(x, y) for y in range(HEIGHT) for x in range(WIDTH) if got[y][x] != want[y][x]]
        x, y = bad[0]
        self.fail(
            "%d pixels differ; first at pixel (%d, %d) in cell (%d, %d): got index %d, "
            "expected %d" % (len(bad), x, y, x // 8, y // 8, got[y][x], want[y][x])
        )


# --------------------------------------------------------------------------
# Cases whose runs read one dump.


@functools.lru_cache(maxsize=None)
def reference_picture(dump):
    """The picture of a dump under the default layout, computed pixel by
    pixel (once per dump)."""
    return reference_bmp(dump, layout())


def limit_file_size(limit):
    """A preexec_fn: a file size limit of limit bytes, with SIGXFSZ at its
    default disposition, as a shell's ulimit -f leaves it: the program itself
    must keep the signal from ending it, so that the limit shows as EFBIG."""

    def apply():
        import resource
        import signal

        signal.signal(signal.SIGXFSZ, signal.SIG_DFL)
        resource.setrlimit(resource.RLIMIT_FSIZE, (limit, limit))

    return apply


def mount_small_tmpfs(case, point, size="64k"):
    """Mounts a tmpfs of size at the folder point (made here) for the rest of
    the case, unmounted at its end; skips the case where that needs a root
    or a mount command this host lacks, or the mount is refused. Returns the
    mount command, for a remount."""
    if os.geteuid() != 0:
        case.skipTest("mounting a tmpfs needs root")
    mount = shutil.which("mount")
    umount = shutil.which("umount")
    if not mount or not umount:
        case.skipTest("no mount command")
    os.mkdir(point)
    mounted = subprocess.run(
        [mount, "-t", "tmpfs", "-o", "size=%s,mode=0700" % size, "quorvex-faults", point],
        capture_output=True,
    )
    if mounted.returncode != 0:
        case.skipTest("mount refused: %s" % mounted.stderr.decode(errors="replace").strip())
    case.addCleanup(subprocess.run, [umount, point], capture_output=True)
    return mount


# The write system call on x86-64, i386, arm64 and riscv.
WRITE_SYSCALLS = ("1", "4", "64")
F_SETPIPE_SZ = 1031  # Linux; fcntl has no name for it before Python 3.10


class DumpTestCase(QuorvexTestCase):
    """A case whose runs read one dump, DUMP (bytes; a class may name its
    own): a
    private folder, self.ws, holds it as in.bin and is the runs' working
    folder, and head() is the report of a run of it up to the bitmap's
    creation."""

    DUMP = random.Random(4).randbytes(0x10000)  # noise; renders under the default layout

    def setUp(self):
        super().setUp()
        self.ws = self.workspace()
        self.put_dump(self.DUMP)

    def put_dump(self, data):
        self.ws.write("in.bin", data)

    def run_quorvex(self, *args, **options):
        return self.ws.run(*args, timeout=RUN_TIMEOUT, **options)

    def head(self, input_name="in.bin", length=None):
        """The report of a run of a dump of length bytes (by default the
        class's dump) named input_name, with the default layout, up to the
        bitmap's creation."""
        if length is None:
            length = len(self.DUMP)
        return (
            opened_lines(self.ws.full_path(input_name), length)
            + mapping_line(0, length)
            + CREATING
        )

    def reference_picture(self):
        """The picture of the class's dump, computed pixel by pixel."""
        return reference_picture(self.DUMP)

    def assertDumpIntact(self):
        self.assertTrue(self.ws.read("in.bin") == self.DUMP, "the input dump changed")

    def assertAbsent(self, name):
        self.assertFalse(self.ws.exists(name), "%s should not exist" % name)

    def assertPictureOfDump(self, name):
        """The file holds the whole picture of the dump."""
        self.assertPicture(self.ws.read(name), self.reference_picture())

    def assertNoPictureBegun(self, name):
        self.assertFalse(self.ws.read(name).startswith(b"BM"), "a picture was begun")

    def start_blocked_on_report(self, *args):
        """Starts a run of the dump whose standard output is a pipe with room
        for exactly the report up to "Creating bitmap...", so that the run
        blocks writing its success line, after drawing, while it holds its
        output. Returns the process and the pipe's reading end (a file) once
        the run is blocked there. POSIX (Linux's /proc) only."""
        import fcntl

        head = self.head().encode()
        read_end, write_end = os.pipe()
        report = os.fdopen(read_end, "rb", buffering=0)
        self.addCleanup(report.close)
        try:
            try:
                capacity = fcntl.fcntl(write_end, F_SETPIPE_SZ, os.sysconf("SC_PAGE_SIZE"))
            except OSError as error:
                self.skipTest("pipe capacity cannot be set here: %s" % error)
            os.write(write_end, b"f" * (capacity - len(head)))
            process = start_program(exe_path(), args, self.ws.dir, stdout=write_end)
        finally:
            os.close(write_end)
        self.addCleanup(self.end_process, process)
        deadline = time.monotonic() + RUN_TIMEOUT
        while not self._blocked_in_write(process.pid):
            if process.poll() is not None:
                self.fail("the run ended (status %s) instead of blocking" % process.returncode)
            if time.monotonic() > deadline:
                self.fail("the run never blocked on its report")
            time.sleep(0.01)
        output = self.ws.path(args[-1])
        self.assertTrue(
            os.path.isfile(output) and os.path.getsize(output) == BMP_SIZE,
            "the blocked run holds no picture",
        )
        return process, report

    def _blocked_in_write(self, pid):
        """True while the process sleeps in a write to its standard output."""
        try:
            with open("/proc/%d/stat" % pid) as f:
                state = f.read().rpartition(")")[2].split()[0]
            with open("/proc/%d/wchan" % pid) as f:
                wchan = f.read().strip()
            with open("/proc/%d/syscall" % pid) as f:
                syscall = f.read().split()
        except (OSError, IndexError) as error:
            self.skipTest("cannot see where the run waits (/proc): %s" % error)
        in_write = len(syscall) > 1 and syscall[1] == "0x1" and syscall[0] in WRITE_SYSCALLS
        return state == "S" and (in_write or "pipe_write" in wchan)

    @staticmethod
    def end_process(process):
        """Ends a process the case started, if it still runs, and waits."""
        if process.poll() is None:
            process.kill()
        process.wait()
        if process.stderr:
            process.stderr.close()
