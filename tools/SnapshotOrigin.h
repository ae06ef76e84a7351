#pragma once
// Finds the C64's RAM in a snapshot file of the VICE emulator (.vsf) and
// names the quorvex switch that makes quorvex read it.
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
// either byte order.

#include <cstdint>
#include <istream>
#include <string>

// What the search found: the file offset of C64 address $0000, or why the
// file gives none.
struct SnapshotOrigin {
    bool found = false;
    std::uint32_t ramOffset = 0;  // valid when found; at most kMaxOrigin
    std::string reason;           // valid when not found: one line, no newline
};

// The largest file offset quorvex's /o switch can express (16 bits).
constexpr std::uint32_t kMaxOrigin = 0xFFFF;

// Walks the whole module chain of the snapshot in `file` (a seekable binary
// stream positioned anywhere) and finds the RAM of module C64MEM. Refuses,
// with a reason, a file that is not a snapshot, a snapshot of a machine other
// than the C64, a chain whose header or sizes do not fit the file exactly, a
// chain without C64MEM, a C64MEM too small for 64 KiB of RAM, and RAM that
// starts beyond kMaxOrigin.
SnapshotOrigin FindSnapshotRam(std::istream& file);

// The quorvex switch for a RAM offset: "/o:" and the offset in lowercase
// hexadecimal without leading zeros ("/o:d1").
std::string OriginSwitch(std::uint32_t ramOffset);
