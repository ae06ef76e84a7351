// quorvex-origin SNAPSHOT
//
// Prints the quorvex switch that makes quorvex read the C64's RAM in a VICE
// snapshot file, for example "/o:d1", and a newline, and ends with status 0.
// Anything else (a file that cannot be read, is no snapshot, comes from
// another machine, has a broken module chain, or holds the RAM where /o
// cannot reach it) prints one line "quorvex-origin: FILE: reason" on the
// error stream and ends with status 1; standard output stays empty, so that
// a shell's "o=$(quorvex-origin cave.vsf) && quorvex $o ..." stops there.

#include <cerrno>
#include <csignal>
#include <cstring>
#include <fstream>
#include <iostream>
#include <string>

#include "OriginSwitch.h"
#include "StreamSnapshot.h"

namespace {

int Fail(const char* file, const std::string& reason) {
    std::cerr << "quorvex-origin: " << file << ": " << reason << std::endl;
    return 1;
}

}  // namespace

int main(int argc, char** argv) {
#ifdef SIGPIPE
    // A reader that goes away makes the write fail, which is reported below,
    // instead of ending the process by the signal.
    std::signal(SIGPIPE, SIG_IGN);
#endif
    if (argc != 2) {
        std::cerr << "usage: quorvex-origin SNAPSHOT" << std::endl;
        return 1;
    }
    const char* name = argv[1];

    errno = 0;
    std::ifstream file(name, std::ios::binary);
    if (!file.is_open()) {
        const int error = errno;
        return Fail(name, error != 0 ? std::string("cannot open: ") + std::strerror(error)
                                     : std::string("cannot open the file"));
    }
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
