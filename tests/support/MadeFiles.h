#pragma once
// Input files made byte by byte for the readers' tests: VICE snapshots and
// their modules, Frodo snapshots, RetroArch's container, and gzip, zlib and
// rzip compression of any bytes (with zlib). Bytes are held in strings.

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace made {

// A NUL-padded 16-byte name field.
std::string Name(const std::string& name);
std::string LittleEndian32(std::uint32_t value);
std::string LittleEndian64(std::uint64_t value);

// 64 KiB of RAM in which every byte tells its address apart from its
// neighbours'.
std::string Ram(unsigned seed = 1);

// A VICE snapshot's file header; with the version block VICE writes since
// 3.0.
std::string ViceHeader(const std::string& machine, bool versionBlock = true);
// A module of `total` bytes in all, header included, whose size field says
// `declared`.
std::string ViceModule(const std::string& name, std::uint32_t total, std::uint32_t declared);
std::string ViceModule(const std::string& name, std::uint32_t total);
// C64MEM as VICE writes it: port bytes, EXROM, GAME, the RAM, 271 more bytes.
std::string C64Mem(const std::string& ram);
// C128MEM: the MMU's 11 registers, then four banks, ram as bank 0.
std::string C128Mem(const std::string& ram);
// A whole snapshot of a C64 ("C64", "C64SC") or a C128 ("C128") with the RAM
// after a MAINCPU module of 125 bytes (so at $d1 with the version block),
// and a CIA1 module after it.
std::string ViceSnapshot(const std::string& machine, const std::string& ram);
// Where ViceSnapshot puts the RAM.
std::uint64_t ViceRamOffset(const std::string& machine);

// A Frodo 4 snapshot with the RAM at 274.
std::string Frodo(const std::string& ram);

// RetroArch's container: its 8 bytes, the blocks (id, data) padded to 8,
// and an END block when withEnd.
std::string RetroArchState(const std::vector<std::pair<std::string, std::string>>& blocks,
                           bool withEnd = true);

// gzip (one member), zlib, and RetroArch's rzip with the chunk size given.
std::string Gzip(const std::string& bytes);
std::string Zlib(const std::string& bytes);
std::string Rzip(const std::string& bytes, std::uint32_t chunkSize = 131072);

// A gzip member of prefix followed by `zeros` zero bytes, made in a moment
// whatever its size: the zeros' compressed blocks are repeated, and the
// checksum is combined, so the member is valid throughout.
std::string GzipWithZeros(const std::string& prefix, std::uint64_t zeros);

}  // namespace made
