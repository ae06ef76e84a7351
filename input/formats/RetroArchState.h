#pragma once
// RetroArch's state container: 8 bytes "RASTATE" and 1, then blocks, each a
// 4-byte id, a 4-byte little-endian length and its data, padded with zeros
// to a multiple of 8 bytes: "RPLY" (a replay's data), "MEM " (the core's
// data), "ACHV" (achievements), and "END " (length 0) last. The core's data
// of the VICE core is a VICE snapshot, which may be padded with zeros to the
// size the core reserved.

#include <cstddef>
#include <cstdint>
#include <vector>

#include "ByteStream.h"
#include "RamLocation.h"

// Whether the first bytes (have of them) begin with the container's 8.
bool IsRetroArchState(const std::uint8_t* start, std::size_t have);

// Reads the container from the stream's position to its end and finds the
// RAM in the snapshot of its (first) MEM block; ram receives the 64 KiB of
// RAM when given. Refuses a container cut short or without a MEM block, a MEM
// block that is no readable snapshot, and bytes after the END block.
RamLocation FindRetroArchRam(ByteStream& bytes, std::vector<std::uint8_t>* ram);
