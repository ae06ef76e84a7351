#pragma once
// Tells what an input file is, by its content alone, and where the C64's RAM
// is in it: a raw memory dump; a VICE snapshot (of a C64, or a C128's bank
// 0); a Frodo snapshot; a RetroArch state of the VICE core, in its container
// or the core's data alone; and any of these compressed with gzip or with
// RetroArch's rzip, layer on layer. Compressed files are unpacked as a
// stream: only the RAM (and what the checks need) is kept, so memory stays
// flat whatever the file unpacks to, and a file that unpacks to more than
// kMaxUnpacked is refused.

#include <cstdint>
#include <string>
#include <vector>

#include "SnapshotSource.h"

struct InputContents {
    enum Kind {
        rawDump,      // no format recognised: the file is the dump, as ever
        ramInFile,    // the RAM lies in the file as it is, at ramOffset
        ramUnpacked,  // the RAM was unpacked into ram
        refused,      // a recognised file that cannot be read: reason says why
    };
    Kind kind = rawDump;
    // What was read, as the report names it ("VICE snapshot",
    // "gzip-compressed Frodo snapshot", "rzip-compressed RetroArch state");
    // "gzip-compressed file" when the unpacking failed before it could tell.
    std::string name;
    // The report line for what was read (not for rawDump or refused).
    std::string line;
    // Why a refused file cannot be read: one line, no newline.
    std::string reason;
    // Where C64 address $0000 is: an offset into the file (ramInFile) or
    // into the unpacked bytes (ramUnpacked, for the report line).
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
};

// The bytes of a compressed raw dump that are kept: 64 KiB, and 4 KiB more
// for the largest block (the expanded cave, 3520 bytes) at the last address.
constexpr std::uint64_t kKeptDump = 0x10000 + 0x1000;

// How far the reader goes.
enum class InputDepth {
    unpack,    // compressed and wrapped files too (quorvex)
    fileOnly,  // refuses a compressed or wrapped file with a reason that says
               // quorvex reads it (quorvex-origin, whose /o is a file offset)
};

// Reads the file. A raw dump costs one read of its first 32 bytes.
InputContents ReadInput(const SnapshotSource& file, InputDepth depth = InputDepth::unpack);

// The line for a refused file: "!Input file is a NAME that cannot be read:
// REASON!".
std::string RefusalLine(const InputContents& contents);

// Whether a second reading found what the first one did: the same kind,
// report line and RAM (offset, length and, unpacked, its bytes).
bool SameContents(const InputContents& first, const InputContents& second);
