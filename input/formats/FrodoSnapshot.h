#pragma once
// Snapshots of the Frodo emulator, version 4: 16 bytes "FrodoSnapshot4", 1
// and 0; a 2-byte flags field and a 256-byte drive path; the C64's 64 KiB of
// RAM at 274, then 1 KiB of colour RAM and the states of the chips, as the
// emulator holds them in memory.

#include <cstddef>
#include <cstdint>
#include <vector>

#include "ByteStream.h"
#include "RamLocation.h"

// Whether the first bytes (have of them) are the snapshot's 16 bytes.
bool IsFrodoSnapshot(const std::uint8_t* start, std::size_t have);

// Reads the snapshot from the stream's position to its end and finds its
// RAM; ram receives the 64 KiB of RAM when given. Refuses a snapshot that
// ends before its colour RAM does.
RamLocation FindFrodoRam(ByteStream& bytes, std::vector<std::uint8_t>* ram);
