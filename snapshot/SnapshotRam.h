#pragma once
// Finds the C64's RAM in a snapshot file of the VICE emulator (.vsf): the
// file offset that quorvex reads as C64 address $0000.
//
// A snapshot is a file header followed by a chain of modules:
//
//   header  19 bytes "VICE Snapshot File" and 0x1A, 2 format version bytes,
//           16 bytes machine name, NUL-padded ("C64" from x64, "C64SC" from
//           x64sc); since VICE 3.0 followed by 13 bytes "VICE Version" and
//           0x1A, 4 version bytes and a 4-byte revision
//   module  16 bytes name, NUL-padded; major and minor version; a 4-byte
//           little-endian size that counts these 22 bytes too; the body
//
// The chain runs to the end of the file. Module C64MEM's body starts with
// the CPU port's data and direction bytes, EXROM and GAME, then the 65536
// bytes of RAM from $0000: the RAM begins 26 bytes after the module's start.
//
// Every field is read byte by byte, so the result is the same on machines of
// either byte order. Only the headers are read, never the modules' bodies,
// so a large file costs a few small reads.

#include <cstddef>
#include <cstdint>
#include <string>

#include "SnapshotSource.h"

// What the search found: the file offset of C64 address $0000, or why the
// file gives none.
struct SnapshotOrigin {
    bool found = false;
    std::uint32_t ramOffset = 0;  // valid when found; at most kMaxOrigin
    std::string reason;           // valid when not found: one line, no newline
};

// The largest file offset quorvex's /o switch can express (16 bits).
constexpr std::uint32_t kMaxOrigin = 0xFFFF;

// The 19 bytes every snapshot begins with: "VICE Snapshot File" and 0x1A.
constexpr char kSnapshotSignature[] = "VICE Snapshot File\x1A";
constexpr std::size_t kSnapshotSignatureSize = sizeof kSnapshotSignature - 1;

// Whether the file begins with kSnapshotSignature (false for a shorter file
// and for one whose first bytes cannot be read).
bool HasSnapshotSignature(const SnapshotSource& file);

// Walks the whole module chain of the snapshot in `file` and finds the RAM
// of module C64MEM. Refuses, with a reason, a file that is not a snapshot, a
// snapshot of a machine other than the C64, a chain whose header or sizes do
// not fit the file exactly, a chain without C64MEM, a C64MEM too small for
// 64 KiB of RAM, and RAM that starts beyond kMaxOrigin.
SnapshotOrigin FindSnapshotRam(const SnapshotSource& file);
