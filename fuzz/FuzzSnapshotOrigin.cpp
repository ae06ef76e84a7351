// Fuzz target over the snapshot walk that quorvex-origin and the cave job
// run: the fuzzer's bytes as a snapshot file.
//
// What every run must show:
// - a found RAM offset with 64 KiB of RAM after it inside the file, 26 bytes
//   after the start of a module named exactly "C64MEM" (NUL-padded to 16
//   bytes), or 33 after "C128MEM" in a C128's snapshot (bank 0), and, where
//   /o can express it, its switch "/o:" and that offset in lowercase
//   hexadecimal;
// - a refusal with a reason of one line that is not empty;
// - the same answer when the same bytes are walked again.

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "MemoryFile.h"
#include "OriginSwitch.h"
#include "formats/ViceSnapshot.h"

namespace {

[[noreturn]] void Fail(const char* what) {
    std::fprintf(stderr, "snapshot walk: %s\n", what);
    std::abort();
}

RamLocation Walk(const std::string& bytes) {
    cMemoryFile file(bytes);
    RamLocation found = FindSnapshotRam(file.Source());
    if (file.ReadPastEnd()) {
        Fail("a read past the end of the file");
    }
    return found;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    const RamLocation result = Walk(bytes);
    if (result.Found()) {
        const bool c128 = result.machine == "C128";
        const std::uint64_t moduleToRam = c128 ? 33 : 26;
        char name[16] = {};
        std::memcpy(name, c128 ? "C128MEM" : "C64MEM", c128 ? 7 : 6);
        if (result.bankZero != c128 || result.ramOffset < moduleToRam) {
            Fail("RAM offset out of range");
        }
        if (result.ramOffset + 65536 > size) {
            Fail("RAM runs past the end of the file");
        }
        if (std::memcmp(data + result.ramOffset - moduleToRam, name, sizeof name) != 0) {
            Fail("RAM not in the machine's memory module");
        }
        char expected[16];
        std::snprintf(expected, sizeof expected, "/o:%x", static_cast<unsigned>(result.ramOffset));
        if (result.ramOffset <= kMaxOrigin &&
            OriginSwitch(static_cast<std::uint32_t>(result.ramOffset)) != expected) {
            Fail("switch text");
        }
    } else if (result.reason.empty() || result.reason.find('\n') != std::string::npos) {
        Fail("refusal without a one-line reason");
    }
    const RamLocation again = Walk(bytes);
    if (again.Found() != result.Found() || again.ramOffset != result.ramOffset ||
        again.reason != result.reason || again.machine != result.machine) {
        Fail("a second walk gave another answer");
    }
    return 0;
}
