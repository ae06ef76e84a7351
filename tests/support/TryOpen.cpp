// Test helper: tries to open a file under a word of open flags, the way the
// program's file object does, from a process of its own, and tells by its
// exit status: 0 when the open succeeded, 1 when it was refused, 2 for a
// wrong command line.
//
//   quorvex_try_open FILE FLAGS [AT HOLD]
//
// FLAGS is hexadecimal (e.g. 1012). With AT and HOLD the open waits until the
// steady clock reads AT nanoseconds (the system's monotonic clock, which other
// programs can read too), so that two helpers open at the same moment, and a
// successful open is held for HOLD milliseconds before it is closed, and the
// helper prints the steady clock's nanoseconds when it held the file: right
// after the open and right before the close, so that a test can tell two opens
// that held the file at the same time from two that only followed each other.

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <thread>

#include "cFile.h"

namespace {

long long Nanoseconds(std::chrono::steady_clock::time_point at) {
    return static_cast<long long>(
        std::chrono::duration_cast<std::chrono::nanoseconds>(at.time_since_epoch()).count());
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3 && argc != 5) {
        return 2;
    }
    const auto flags = static_cast<std::uint32_t>(std::strtoul(argv[2], nullptr, 16));
    std::chrono::milliseconds hold(0);
    if (argc == 5) {
        const std::chrono::steady_clock::time_point at(
            std::chrono::nanoseconds(std::strtoll(argv[3], nullptr, 10)));
        hold = std::chrono::milliseconds(std::strtol(argv[4], nullptr, 10));
        while (std::chrono::steady_clock::now() < at) {
            // Spin: a sleep would wake too late to meet the other helper.
        }
    }
    cFile file;
    if (!file.Open(argv[1], flags, false)) {
        return 1;
    }
    if (argc == 5) {
        const auto opened = std::chrono::steady_clock::now();
        std::this_thread::sleep_for(hold);
        const auto closing = std::chrono::steady_clock::now();
        std::printf("%lld %lld\n", Nanoseconds(opened), Nanoseconds(closing));
    }
    return 0;
}
