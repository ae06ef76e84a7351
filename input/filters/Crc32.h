#pragma once
// The CRC-32 of a gzip member's data (zlib's crc32), taken in pieces. Runs
// of zero bytes, which most of an emulator's snapshot is, are taken in at
// once as a multiplication by a power of x instead of byte by byte; every
// other byte goes through zlib's crc32.

#include <cstddef>
#include <cstdint>

// The CRC of the bytes that gave crc followed by count bytes (crc 0 for
// the first piece).
std::uint32_t Crc32(std::uint32_t crc, const std::uint8_t* bytes, std::size_t count);
