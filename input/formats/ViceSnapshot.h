#pragma once
// Finds the C64's RAM in a snapshot file of the VICE emulator (.vsf).
//
// A snapshot is a file header followed by a chain of modules:
//
//   header  19 bytes "VICE Snapshot File" and 0x1A, 2 format version bytes,
//           16 bytes machine name, NUL-padded ("C64" from x64, "C64SC" from
//           x64sc, "C128" from x128); since VICE 3.0 followed by 13 bytes
//           "VICE Version" and 0x1A, 4 version bytes and a 4-byte revision
//   module  16 bytes name, NUL-padded; major and minor version; a 4-byte
//           little-endian size that counts these 22 bytes too; the body
//
// The chain runs to the end of the file. Module C64MEM's body starts with
// the CPU port's data and direction bytes, EXROM and GAME, then the 65536
// bytes of RAM from $0000: the RAM begins 26 bytes after the module's start.
// A C128's module C128MEM starts with the 11 registers of its memory
// management unit, then its RAM, bank 0 first: bank 0, 33 bytes after the
// module's start, is the C64's RAM in C64 mode as in C128 mode (the file
// does not say which mode ran).
//
// Every field is read byte by byte, so the result is the same on machines of
// either byte order. The walk reads the stream once, from its start to its
// end, and skips the modules' bodies: over a file, whose stream reads ahead
// in pieces and skips past them without reading, a chain of many small
// modules costs a few reads per piece, a large file a few small reads.

#include <cstddef>
#include <cstdint>
#include <vector>

#include "ByteSource.h"
#include "ByteStream.h"
#include "RamLocation.h"

// The 19 bytes every snapshot begins with: "VICE Snapshot File" and 0x1A.
constexpr char kSnapshotSignature[] = "VICE Snapshot File\x1A";
constexpr std::size_t kSnapshotSignatureSize = sizeof kSnapshotSignature - 1;

// Whether the first bytes (have of them) begin with kSnapshotSignature.
bool IsViceSnapshot(const std::uint8_t* start, std::size_t have);

// Walks the whole module chain of the snapshot from the stream's position to
// its end and finds the RAM of module C64MEM (C128MEM's bank 0 for a C128):
// ramInFile, with the stream position of the RAM's first byte, the header's
// machine and whether the RAM is bank 0; ram, when given, receives the
// 64 KiB of RAM (otherwise they are skipped). Zero bytes after the last module
// are padding (an emulator core saves its snapshot into a buffer of its own
// size). Refuses, with a reason, a stream that is not a snapshot, a
// snapshot of another machine, a chain whose header or sizes do not fit the
// stream exactly, a chain without the memory module, and a memory module
// too small for 64 KiB of RAM; a stream that fails gives its own failure as
// the reason.
RamLocation FindSnapshotRam(ByteStream& bytes, std::vector<std::uint8_t>* ram);

// The same over the bytes of a file, from offset 0.
RamLocation FindSnapshotRam(const ByteSource& file);
