// quorvex-origin [-h | --help | --version] [--] SNAPSHOT
//
// Prints the quorvex switch that makes quorvex read the C64's RAM in a
// snapshot file, for example "/o:d1", and a newline, and ends with status 0:
// a VICE snapshot (of a C64, or a C128's bank 0) or a Frodo snapshot.
// Anything else (a file that cannot be read, is no snapshot, comes from
// another machine, has a broken module chain, holds the RAM where /o cannot
// reach it, or is compressed or wrapped, whose RAM no file offset holds)
// prints one line "quorvex-origin: FILE: reason" on the error stream and
// ends with status 1; standard output stays empty, so that a shell's
// "o=$(quorvex-origin cave.vsf) && quorvex $o ..." stops there.
//
// A standard stream that writes to the snapshot itself
// (quorvex-origin s.vsf >> s.vsf) gets nothing: standard output being it
// refuses the file, said on the error stream where that is free.

#include <cstdint>
#include <cstdio>
#include <iostream>
#include <string>

#include "FileErrors.h"
#include "FileSource.h"
#include "InputReader.h"
#include "OriginSwitch.h"
#include "StandardStreams.h"
#include "WriteSignals.h"
#include "cFile.h"
#include "cFileException.h"
#include "cFileStamp.h"
#include "formats/ViceSnapshot.h"

namespace {

constexpr const char* kUsage = "usage: quorvex-origin SNAPSHOT";

// The help of -h and --help, on standard output.
constexpr const char* kHelp[] = {
    kUsage,
    "",
    "Prints the quorvex switch (for example /o:d1) that makes quorvex read the",
    "C64's RAM in SNAPSHOT as its dump, and a newline. SNAPSHOT is a snapshot",
    "file of a C64 or C128 written by the VICE emulator (x64, x64sc, x128), or",
    "a Frodo 4 snapshot. A file that cannot be read, is no such snapshot, or",
    "holds the RAM where no file offset reaches it (gzip, rzip, a RetroArch",
    "state: quorvex reads those itself, with no switch) prints one line",
    "\"quorvex-origin: SNAPSHOT: reason\" on standard error, nothing on",
    "standard output, and ends with status 1.",
    "",
    "Options:",
    "  -h, --help  print this help and exit",
    "  --version   print the version and exit",
    "  --          end of options: the next argument is SNAPSHOT, even one",
    "              that begins with '-'",
    "",
    "Example:",
    "  o=$(quorvex-origin cave.vsf) && quorvex $o cave.vsf cave.bmp",
    "",
    "See the manual pages quorvex-origin(1) and quorvex(1).",
};

// A refusal's line, unless standard error writes to the snapshot (one of
// `barred`, the standard streams that do): that stream gets nothing.
int Fail(std::uint32_t barred, const char* file, const std::string& reason) {
    if ((barred & kStandardError) == 0) {
        std::cerr << "quorvex-origin: " << file << ": " << reason << std::endl;
    }
    return 1;
}

// The version of --version, on standard output.
int Version() {
    std::cout << "quorvex-origin " QUORVEX_VERSION << std::endl;
    return std::cout ? 0 : 1;
}

int UsageError() {
    std::cerr << kUsage << std::endl;
    std::cerr << "Try 'quorvex-origin --help' for more." << std::endl;
    return 1;
}

int Help() {
    for (const char* line : kHelp) {
        std::cout << line << std::endl;
    }
    return std::cout ? 0 : 1;
}

// The system's description of the last error, on one line: without the
// line break that ends some systems' texts.
std::string LastErrorLine() {
    std::string text = DescribeLastError();
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) {
        text.pop_back();
    }
    return text;
}

// The RAM's offset in a file that holds it as it is, or why there is none.
RamLocation OriginIn(cFile& file) {
    const ByteSource source = FileSource(file, file.GetLength());
    const RamLocation contents = ReadInput(source, InputDepth::fileOnly);
    RamLocation origin;
    origin.kind = RamLocation::refused;
    switch (contents.kind) {
        case RamLocation::rawDump:
            // No snapshot at all: the VICE walk says how it is none.
            return FindSnapshotRam(source);
        case RamLocation::refused:
            origin.reason = contents.reason;
            return origin;
        default:
            break;
    }
    if (contents.ramOffset > kMaxOrigin) {
        char reason[96];
        std::snprintf(reason, sizeof reason,
                      "the RAM starts at $%llx, beyond what /o can reach ($%x)",
                      static_cast<unsigned long long>(contents.ramOffset), kMaxOrigin);
        origin.reason = reason;
        return origin;
    }
    return contents;
}

// Reads the snapshot through the file library: the open never waits (a FIFO
// or a device opens at once and is refused here, before any read could
// block), only a regular file is read, and only its headers, whatever its
// size. Notes in `barred` the standard streams among `named` (those a name
// can lead to) that write to the file, by its name and once it is open.
RamLocation WalkSnapshot(const char* name, std::uint32_t named, std::uint32_t& barred) {
    RamLocation refused;
    refused.kind = RamLocation::refused;
    barred |= StandardStreamsNamed(name) & named;
    cFile file;
    if (!file.Open(name, cFile::openRead | cFile::openShareRead, false)) {
        refused.reason = "cannot open: " + LastErrorLine();
        return refused;
    }
    try {
        barred |= StandardStreamsOf(file) & named;
        if (!cFileStamp(file).IsRegular()) {
            refused.reason = "not a regular file";
            return refused;
        }
        return OriginIn(file);
    } catch (const cFileException&) {
        // The failed call's code is the last error again (ThrowLastError).
        refused.reason = "cannot read: " + LastErrorLine();
        return refused;
    }
}

}  // namespace

int main(int argc, char** argv) {
    // A reader that goes away, or a file-size limit below the line, makes
    // the write fail, which is reported below, instead of ending the process
    // by a signal.
    IgnoreWriteSignals();
    // A standard stream closed at start-up gets the null device, so that
    // the snapshot's open never takes its number.
    const std::uint32_t closed = PrepareStandardStreams();
    int first = 1;
    if (first < argc) {
        const std::string option = argv[first];
        if (option == "-h" || option == "--help") {
            return Help();
        }
        if (option == "--version") {
            return Version();
        }
        if (option == "--") {
            ++first;
        }
    }
    if (argc - first != 1) {
        return UsageError();
    }
    const char* name = argv[first];

    std::uint32_t barred = 0;
    const RamLocation origin = WalkSnapshot(name, NamedStandardStreams(), barred);
    if ((barred & kStandardOutput) != 0) {
        return Fail(barred, name, "is the program's standard output");
    }
    if (!origin.Found()) {
        return Fail(barred, name, origin.reason);
    }
    std::cout << OriginSwitch(static_cast<std::uint32_t>(origin.ramOffset)) << std::endl;
    // A standard output closed at start-up has the null device now: the
    // switch went nowhere, as it would have to the closed stream.
    if (!std::cout || (closed & kStandardOutput) != 0) {
        return Fail(barred, name, "cannot write the switch to standard output");
    }
    return 0;
}
