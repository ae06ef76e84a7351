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

#include <csignal>
#include <cstdint>
#include <cstdio>
#include <iostream>
#include <string>

#include "FileErrors.h"
#include "InputReader.h"
#include "InputSnapshot.h"
#include "OriginSwitch.h"
#include "cFile.h"
#include "cFileException.h"
#include "cFileStamp.h"

namespace {

int Fail(const char* file, const std::string& reason) {
    std::cerr << "quorvex-origin: " << file << ": " << reason << std::endl;
    return 1;
}

// The last line of a file error's text: the system's description.
std::string Description(const cFileException& failure) {
    std::string text = failure.what();
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) {
        text.pop_back();
    }
    const std::size_t line = text.rfind("\n ");
    return line == std::string::npos ? text : text.substr(line + 2);
}

// The RAM's offset in a file that holds it as it is, or why there is none.
SnapshotOrigin OriginIn(cFile& file) {
    const std::uint32_t length = file.GetLength();
    const InputContents contents = ReadInput(InputSource(file, length), InputDepth::fileOnly);
    SnapshotOrigin origin;
    switch (contents.kind) {
        case InputContents::rawDump:
            // No snapshot at all: the VICE walk says how it is none.
            return FindInputSnapshotRam(file, length);
        case InputContents::refused:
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
    origin.found = true;
    origin.ramOffset = contents.ramOffset;
    return origin;
}

// Reads the snapshot through the file library: the open never waits (a FIFO
// or a device opens at once and is refused here, before any read could
// block), only a regular file is read, and only its headers, whatever its
// size.
SnapshotOrigin WalkSnapshot(const char* name) {
    SnapshotOrigin refused;
    cFile file;
    if (!file.Open(name, cFile::openRead | cFile::openShareRead, false)) {
        try {
            ThrowLastError(name);
        } catch (const cFileException& failure) {
            refused.reason = "cannot open: " + Description(failure);
        }
        return refused;
    }
    try {
        if (!cFileStamp(file).IsRegular()) {
            refused.reason = "not a regular file";
            return refused;
        }
        return OriginIn(file);
    } catch (const cFileException& failure) {
        refused.reason = "cannot read: " + Description(failure);
        return refused;
    }
}

}  // namespace

int main(int argc, char** argv) {
#ifdef SIGPIPE
    // A reader that goes away makes the write fail, which is reported below,
    // instead of ending the process by the signal.
    std::signal(SIGPIPE, SIG_IGN);
#endif
#ifdef SIGXFSZ
    // The same for a file-size limit below the line.
    std::signal(SIGXFSZ, SIG_IGN);
#endif
    if (argc != 2) {
        std::cerr << "usage: quorvex-origin SNAPSHOT" << std::endl;
        return 1;
    }
    const char* name = argv[1];

    const SnapshotOrigin origin = WalkSnapshot(name);
    if (!origin.found) {
        return Fail(name, origin.reason);
    }
    std::cout << OriginSwitch(static_cast<std::uint32_t>(origin.ramOffset)) << std::endl;
    if (!std::cout) {
        return Fail(name, "cannot write the switch to standard output");
    }
    return 0;
}
