/*
 * Finds the RAM at its fixed place in a snapshot by reading forwards, part by part. The reads stop
 * at the first part that comes up short, and shortIn names it. The RAM may already have been read
 * out when a later part gets the snapshot refused, so a caller has to go by the result's kind.
 */
#include "FrodoSnapshot.h"

#include <cstring>
#include <string>

namespace {

constexpr char kMagic[] = "FrodoSnapshot4\x01";    // and its terminating NUL
constexpr std::size_t kMagicSize = sizeof kMagic;  // 16
constexpr std::uint64_t kBeforeRam = 2 + 256;      // flags, drive path
constexpr std::uint64_t kColourRam = 1024;

}  // namespace

bool IsFrodoSnapshot(const std::uint8_t* start, std::size_t have) {
    return have >= kMagicSize && std::memcmp(start, kMagic, kMagicSize) == 0;
}

RamLocation FindFrodoRam(ByteStream& bytes, std::vector<std::uint8_t>* ram) {
    RamLocation result;
    result.kind = RamLocation::refused;
    const std::uint64_t start = bytes.position;
    std::uint8_t magic[kMagicSize] = {};
    const char* shortIn = nullptr;
    if (bytes.Read(magic, kMagicSize) < kMagicSize || std::memcmp(magic, kMagic, kMagicSize) != 0 ||
        bytes.Skip(kBeforeRam) < kBeforeRam) {
        shortIn = "cut short in its header";
    } else if (bytes.Read(RamBuffer(ram), kRamSize) < kRamSize) {
        shortIn = "cut short in its RAM";
    } else if (bytes.Skip(kColourRam) < kColourRam) {
        shortIn = "cut short in its colour RAM";
    }
    if (shortIn == nullptr) {
        // The chips' states: read to the end, so that a compressed stream is
        // checked to its end.
        bytes.Skip(~std::uint64_t{0});
    }
    // A failing stream also comes up short, so its own reason is taken before shortIn.
    if (bytes.Failed()) {
        result.reason = bytes.failure;
    } else if (shortIn != nullptr) {
        result.reason = shortIn;
    } else {
        result.kind = RamLocation::ramInFile;
        result.ramLength = kRamSize;
        // For a snapshot that starts at position 0 this is 0 + 16 + 258 = 274.
        result.ramOffset = start + kMagicSize + kBeforeRam;
    }
    return result;
}
