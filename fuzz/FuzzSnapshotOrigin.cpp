// Fuzz target over the snapshot walk that quorvex-origin and the cave job
// run: the fuzzer's bytes as a snapshot file, read through a stream.
//
// What every run must show:
// - a found RAM offset within what /o can express, with 64 KiB of RAM after
//   it inside the file, 26 bytes after the start of a module named exactly
//   "C64MEM" (NUL-padded to 16 bytes), and its switch "/o:" and that offset
//   in lowercase hexadecimal;
// - a refusal with a reason of one line that is not empty;
// - the same answer when the same bytes are walked again.

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <sstream>
#include <string>

#include "OriginSwitch.h"
#include "StreamSnapshot.h"

namespace {

[[noreturn]] void Fail(const char* what) {
    std::fprintf(stderr, "snapshot walk: %s\n", what);
    std::abort();
}

SnapshotOrigin Walk(const std::string& bytes) {
    std::istringstream file(bytes, std::ios::binary);
    return FindSnapshotRamInStream(file);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    const SnapshotOrigin result = Walk(bytes);
    if (result.found) {
        constexpr std::uint32_t kModuleToRam = 26;
        constexpr char kName[16] = {'C', '6', '4', 'M', 'E', 'M'};
        if (result.ramOffset > kMaxOrigin || result.ramOffset < kModuleToRam) {
            Fail("RAM offset out of range");
        }
        if (static_cast<std::uint64_t>(result.ramOffset) + 65536 > size) {
            Fail("RAM runs past the end of the file");
        }
        if (std::memcmp(data + result.ramOffset - kModuleToRam, kName, sizeof kName) != 0) {
            Fail("RAM not in a module named C64MEM");
        }
        char expected[16];
        std::snprintf(expected, sizeof expected, "/o:%x", static_cast<unsigned>(result.ramOffset));
        if (OriginSwitch(result.ramOffset) != expected) {
            Fail("switch text");
        }
    } else if (result.reason.empty() || result.reason.find('\n') != std::string::npos) {
        Fail("refusal without a one-line reason");
    }
    const SnapshotOrigin again = Walk(bytes);
    if (again.found != result.found || again.ramOffset != result.ramOffset ||
        again.reason != result.reason) {
        Fail("a second walk gave another answer");
    }
    return 0;
}
