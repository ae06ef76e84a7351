#pragma once
// What a compressed file that is none of the snapshot formats holds: the
// memory itself. A program file of the whole memory, as VICE's monitor saves
// it (save "f" 0 0000 ffff), is the load address $0000 and the 64 KiB, 65,538
// bytes in all; its RAM follows the load address. Any other is a raw dump
// from its first byte. (A file read in place is never looked at so: an
// uncompressed raw dump is read from offset 0, or from /o.)

#include <cstddef>
#include <cstdint>
#include <vector>

#include "ByteStream.h"
#include "RamLocation.h"

// Whether the first bytes (have of them) are the load address $0000.
bool IsWholeMemoryProgramStart(const std::uint8_t* start, std::size_t have);

// Whether the first bytes are a memory dump's: any bytes are, so this row
// is the last one tried.
bool IsMemoryDump(const std::uint8_t* start, std::size_t have);

// Reads the stream to its end; ram, when given, receives its first
// kKeptDump bytes from the RAM's start. A program file when the stream holds
// exactly 65,538 bytes, a memory dump ("memory dump", from its first byte)
// otherwise.
RamLocation FindProgramFile(ByteStream& bytes, std::vector<std::uint8_t>* ram);

// Reads the stream to its end as a memory dump from its first byte.
RamLocation FindMemoryDump(ByteStream& bytes, std::vector<std::uint8_t>* ram);
