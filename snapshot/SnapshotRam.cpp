/*
 * Reads a snapshot's headers in file order through the source's ReadAt, into small fixed buffers,
 * and works out one file offset from the sizes they give. FindSnapshotRam tests the signature,
 * then the machine name, then an optional version block, and after that steps from module to
 * module by each one's size field. Its failures leave through Refuse as a one-line reason, in
 * which NameText and Hex make raw bytes and offsets printable. No state is kept between calls.
 */
#include "SnapshotRam.h"

#include <array>
#include <cstddef>
#include <cstdio>
#include <cstring>
#include <utility>

namespace {

using Bytes = const unsigned char*;

constexpr std::size_t kMagicSize = kSnapshotSignatureSize;  // 19
constexpr std::size_t kNameSize = 16;
// Magic, two format version bytes, machine name.
constexpr std::size_t kHeaderSize = kMagicSize + 2 + kNameSize;  // 37
constexpr char kVersionMagic[] = "VICE Version\x1A";
// sizeof counts the literal's closing NUL, which is not compared with the file: 14 - 1 = 13.
constexpr std::size_t kVersionMagicSize = sizeof kVersionMagic - 1;  // 13
// Its magic, four version bytes and a four-byte revision.
constexpr std::size_t kVersionBlockSize = kVersionMagicSize + 4 + 4;  // 21
// Name, major, minor, size.
constexpr std::size_t kModuleHeaderSize = kNameSize + 1 + 1 + 4;  // 22
// CPU port data and direction, EXROM, GAME.
constexpr std::uint32_t kRamInBody = 4;
constexpr std::uint32_t kRamSize = 0x10000;

// Each byte is widened to unsigned before its shift, since a top byte of 0x80 or more shifted by
// 24 as an int would reach the sign bit. Bytes 1A 00 01 00 give 0x1001A = 65562.
std::uint32_t LittleEndian32(Bytes p) {
    return static_cast<std::uint32_t>(p[0]) | (static_cast<std::uint32_t>(p[1]) << 8) |
           (static_cast<std::uint32_t>(p[2]) << 16) | (static_cast<std::uint32_t>(p[3]) << 24);
}

// Whether a NUL-padded name field holds exactly `name`.
bool NameIs(Bytes field, const char* name) {
    // `name` must have at most kNameSize characters, or the comparison would run past the field.
    const std::size_t length = std::strlen(name);
    if (std::memcmp(field, name, length) != 0) {
        return false;
    }
    // The rest of the field must be zero, otherwise "C64" would also match "C64SC", which differs
    // first at index 3.
    for (std::size_t i = length; i < kNameSize; ++i) {
        if (field[i] != 0) {
            return false;
        }
    }
    return true;
}

// A name field as text for a message: up to its first NUL, with anything
// that is not printable ASCII shown as '?'.
std::string NameText(Bytes field) {
    std::string text;
    // A name that fills all 16 bytes has no NUL, so the index bound has to end the loop.
    for (std::size_t i = 0; i < kNameSize && field[i] != 0; ++i) {
        const unsigned char c = field[i];
        text += (c >= 0x20 && c < 0x7F) ? static_cast<char>(c) : '?';
    }
    return text;
}

std::string Hex(std::uint64_t value) {
    // Room enough for the longest result: "$", 16 hex digits and the NUL take 18 characters.
    char text[24];
    std::snprintf(text, sizeof text, "$%llx", static_cast<unsigned long long>(value));
    return text;
}

SnapshotOrigin Refuse(std::string reason) {
    SnapshotOrigin result;
    result.reason = std::move(reason);
    return result;
}

}  // namespace

bool HasSnapshotSignature(const SnapshotSource& file) {
    std::array<unsigned char, kMagicSize> magic{};
    return file.size >= kMagicSize && file.ReadAt(0, magic.data(), kMagicSize) &&
           std::memcmp(magic.data(), kSnapshotSignature, kMagicSize) == 0;
}

SnapshotOrigin FindSnapshotRam(const SnapshotSource& bytes) {
    const std::uint64_t size = bytes.size;

    // Holds header and version block at their own file offsets, 37 + 21 = 58 bytes.
    std::array<unsigned char, kHeaderSize + kVersionBlockSize> header{};
    if (size < kMagicSize) {
        return Refuse("not a VICE snapshot (the file is shorter than the snapshot header)");
    }
    if (!bytes.ReadAt(0, header.data(), kMagicSize)) {
        return Refuse("cannot read the file");
    }
    if (std::memcmp(header.data(), kSnapshotSignature, kMagicSize) != 0) {
        return Refuse("not a VICE snapshot (no \"VICE Snapshot File\" header)");
    }
    if (size < kHeaderSize || !bytes.ReadAt(0, header.data(), kHeaderSize)) {
        return Refuse("snapshot cut short in its header");
    }
    Bytes machine = header.data() + kMagicSize + 2;
    if (!NameIs(machine, "C64") && !NameIs(machine, "C64SC")) {
        return Refuse("snapshot of a \"" + NameText(machine) +
                      "\", not of a C64 (VICE's x64 or x64sc)");
    }

    // The version block, written since VICE 3.0, comes before the modules.
    std::uint64_t offset = kHeaderSize;
    // Without this magic, offset stays 37 and the bytes there are taken as the first module
    // header; with it, the modules start at 58.
    if (size >= kHeaderSize + kVersionMagicSize &&
        bytes.ReadAt(kHeaderSize, header.data() + kHeaderSize, kVersionMagicSize) &&
        std::memcmp(header.data() + kHeaderSize, kVersionMagic, kVersionMagicSize) == 0) {
        if (size < kHeaderSize + kVersionBlockSize) {
            return Refuse("snapshot cut short in its version block");
        }
        offset += kVersionBlockSize;
    }

    // Every module of the chain must fit the file, and the last one must end
    // where the file ends: a file cut short anywhere is refused.
    bool haveMemory = false;
    std::uint64_t memoryOffset = 0;
    std::uint32_t memorySize = 0;
    // offset never exceeds size here, so the unsigned size - offset cannot wrap.
    while (offset < size) {
        std::array<unsigned char, kModuleHeaderSize> module{};
        if (size - offset < kModuleHeaderSize) {
            return Refuse("broken module chain: " + std::to_string(size - offset) + " bytes at " +
                          Hex(offset) + " are too few for a module header");
        }
        if (!bytes.ReadAt(offset, module.data(), kModuleHeaderSize)) {
            return Refuse("cannot read the file");
        }
        const std::uint32_t moduleSize = LittleEndian32(module.data() + kNameSize + 2);
        const std::string where = "module \"" + NameText(module.data()) + "\" at " + Hex(offset);
        // The minimum also guarantees progress: a size of 0 would leave offset where it is and the
        // loop would never end.
        if (moduleSize < kModuleHeaderSize) {
            return Refuse("broken module chain: " + where + " gives a size of " +
                          std::to_string(moduleSize) + " bytes, less than its header");
        }
        if (moduleSize > size - offset) {
            return Refuse("broken module chain: " + where + " gives a size of " +
                          std::to_string(moduleSize) + " bytes, past the end of the file");
        }
        // The first C64MEM counts; a later one is only stepped over. The walk goes on after the
        // match so that the rest of the chain is checked too.
        if (!haveMemory && NameIs(module.data(), "C64MEM")) {
            haveMemory = true;
            memoryOffset = offset;
            memorySize = moduleSize;
        }
        offset += moduleSize;
    }

    if (!haveMemory) {
        return Refuse("no C64MEM module in the snapshot");
    }
    // The least size accepted is 22 + 4 + 65536 = 65562; a larger module passes.
    if (memorySize < kModuleHeaderSize + kRamInBody + kRamSize) {
        return Refuse("module \"C64MEM\" at " + Hex(memoryOffset) + " is too small (" +
                      std::to_string(memorySize) + " bytes) to hold 64 KiB of RAM");
    }
    // With C64MEM as first module, this is 58 + 26 = 84 ($54) after a version block, or 37 + 26 =
    // 63 ($3f) without one.
    const std::uint64_t ram = memoryOffset + kModuleHeaderSize + kRamInBody;
    // Tested in 64 bits, before the cast below narrows the offset.
    if (ram > kMaxOrigin) {
        return Refuse("the RAM starts at " + Hex(ram) + ", beyond what /o can reach (" +
                      Hex(kMaxOrigin) + ")");
    }
    SnapshotOrigin result;
    result.found = true;
    result.ramOffset = static_cast<std::uint32_t>(ram);
    return result;
}
