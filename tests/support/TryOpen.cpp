// Test helper: tries to open a file under a word of open flags, the way the
// program's file object does, from a process of its own, and tells by its
// exit status: 0 when the open succeeded, 1 when it was refused, 2 for a
// wrong command line.
//
//   quorvex_try_open FILE FLAGS   (FLAGS in hexadecimal, e.g. 1012)

#include <cstdint>
#include <cstdlib>

#include "cFile.h"

int main(int argc, char** argv) {
    if (argc != 3) {
        return 2;
    }
    const auto flags = static_cast<std::uint32_t>(std::strtoul(argv[2], nullptr, 16));
    cFile file;
    return file.Open(argv[1], flags, false) ? 0 : 1;
}
