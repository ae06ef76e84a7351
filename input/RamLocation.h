#pragma once
// Where the C64's RAM is in an input file: what every reader of the input
// answers, the formats' readers (formats/) and the input reader over them.
// It holds names and figures, never report text: the cave job writes its
// report line from them.

#include <cstdint>
#include <string>
#include <vector>

#include "Digest.h"

// The bytes of the C64's RAM.
constexpr std::uint32_t kRamSize = 0x10000;
// The largest file offset quorvex's /o switch can express (16 bits).
constexpr std::uint32_t kMaxOrigin = 0xFFFF;

struct RamLocation {
    enum Kind {
        rawDump,      // no format recognised: the file is the dump, as ever
        ramInFile,    // the RAM lies in the file as it is, at ramOffset
        ramUnpacked,  // the RAM was unpacked into ram
        refused,      // a recognised file that cannot be read: reason says why
    };
    Kind kind = rawDump;
    // What was read ("VICE snapshot", "gzip-compressed Frodo snapshot",
    // "rzip-compressed RetroArch state"); "gzip-compressed file" when the
    // unpacking failed before it could tell.
    std::string name;
    // The machine a snapshot's header names ("C64SC", "C128"); empty where
    // the format names none.
    std::string machine;
    // The RAM is a C128's bank 0.
    bool bankZero = false;
    // A whole-memory program file: the RAM follows its load address $0000.
    bool loadAddress = false;
    // Why a refused file cannot be read: one line, no newline.
    std::string reason;
    // Where C64 address $0000 is: an offset into the file (ramInFile) or
    // into the unpacked bytes (ramUnpacked).
    std::uint64_t ramOffset = 0;
    // The bytes of the dump from ramOffset: 65536, or the whole length of a
    // compressed raw dump.
    std::uint64_t ramLength = 0;
    // ramUnpacked: the dump's bytes from ramOffset (of a compressed raw dump
    // only the first kKeptDump, all that a block at a 16-bit address can
    // reach).
    std::vector<std::uint8_t> ram;
    // ramUnpacked: the bytes the innermost compressed layer unpacked to.
    std::uint64_t unpackedSize = 0;
    // ramUnpacked: the digest of the file's bytes, every one of them, as the
    // reading took them in.
    Digest fileDigest{};

    bool Found() const { return kind == ramInFile || kind == ramUnpacked; }
};

// The bytes of a compressed raw dump that are kept: 64 KiB, and 4 KiB more
// for the largest block (the expanded cave, 3520 bytes) at the last address.
constexpr std::uint64_t kKeptDump = 0x10000 + 0x1000;

// Where a format reads the RAM to when the reader asks for it (ram given,
// which becomes 64 KiB of zeros first); null when it does not, and the RAM
// is skipped.
inline std::uint8_t* RamBuffer(std::vector<std::uint8_t>* ram) {
    if (ram == nullptr) {
        return nullptr;
    }
    ram->assign(kRamSize, 0);
    return ram->data();
}
