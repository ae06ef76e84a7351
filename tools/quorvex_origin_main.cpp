// quorvex-origin SNAPSHOT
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

#include <cstdint>
#include <cstdio>
#include <iostream>
#include <string>

#include "FileErrors.h"
#include "FileSource.h"
#include "InputReader.h"
#include "OriginSwitch.h"
#include "WriteSignals.h"
#include "cFile.h"
#include "cFileException.h"
#include "cFileStamp.h"
#include "formats/ViceSnapshot.h"

namespace {

int Fail(const char* file, const std::string& reason) {
    std::cerr << "quorvex-origin: " << file << ": " << reason << std::endl;
    return 1;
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
// size.
RamLocation WalkSnapshot(const char* name) {
    RamLocation refused;
    refused.kind = RamLocation::refused;
    cFile file;
    if (!file.Open(name, cFile::openRead | cFile::openShareRead, false)) {
        refused.reason = "cannot open: " + LastErrorLine();
        return refused;
    }
    try {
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
    if (argc != 2) {
        std::cerr << "usage: quorvex-origin SNAPSHOT" << std::endl;
        return 1;
    }
    const char* name = argv[1];

    const RamLocation origin = WalkSnapshot(name);
    if (!origin.Found()) {
        return Fail(name, origin.reason);
    }
    std::cout << OriginSwitch(static_cast<std::uint32_t>(origin.ramOffset)) << std::endl;
    if (!std::cout) {
        return Fail(name, "cannot write the switch to standard output");
    }
    return 0;
}
