// quorvex-origin SNAPSHOT
//
// Prints the quorvex switch that makes quorvex read the C64's RAM in a VICE
// snapshot file, for example "/o:d1", and a newline, and ends with status 0.
// Anything else (a file that cannot be read, is no snapshot, comes from
// another machine, has a broken module chain, or holds the RAM where /o
// cannot reach it) prints one line "quorvex-origin: FILE: reason" on the
// error stream and ends with status 1; standard output stays empty, so that
// a shell's "o=$(quorvex-origin cave.vsf) && quorvex $o ..." stops there.

#include <csignal>
#include <cstdint>
#include <iostream>
#include <new>
#include <sstream>
#include <stdexcept>
#include <string>

#include "FileErrors.h"
#include "OriginSwitch.h"
#include "StreamSnapshot.h"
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

// The whole file, read through the file library: the open never waits (a
// FIFO or a device opens at once and is refused here, before any read
// could block), and only a regular file is read.
bool ReadSnapshot(const char* name, std::string& bytes, std::string& reason) {
    cFile file;
    if (!file.Open(name, cFile::openRead | cFile::openShareRead, false)) {
        try {
            ThrowLastError(name);
        } catch (const cFileException& failure) {
            reason = "cannot open: " + Description(failure);
        }
        return false;
    }
    try {
        if (!cFileStamp(file).IsRegular()) {
            reason = "not a regular file";
            return false;
        }
        bytes.resize(file.GetLength());
        std::uint32_t done = 0;
        while (done < bytes.size()) {
            const std::uint32_t got =
                file.Read(&bytes[done], static_cast<std::uint32_t>(bytes.size() - done));
            if (got == 0) {
                break;
            }
            done += got;
        }
        bytes.resize(done);  // a file cut short meanwhile is walked as it is now
    } catch (const cFileException& failure) {
        reason = "cannot read: " + Description(failure);
        return false;
    } catch (const std::bad_alloc&) {
        // Memory that ends below the file's length (an Emscripten build's
        // 2 GiB) is a refusal like any other, not an end by the exception.
        reason = "cannot read: the file does not fit in memory";
        return false;
    } catch (const std::length_error&) {
        reason = "cannot read: the file does not fit in memory";
        return false;
    }
    return true;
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

    std::string bytes;
    std::string reason;
    if (!ReadSnapshot(name, bytes, reason)) {
        return Fail(name, reason);
    }
    std::istringstream file(bytes);
    const SnapshotOrigin origin = FindSnapshotRamInStream(file);
    if (!origin.found) {
        return Fail(name, origin.reason);
    }
    std::cout << OriginSwitch(origin.ramOffset) << std::endl;
    if (!std::cout) {
        return Fail(name, "cannot write the switch to standard output");
    }
    return 0;
}
