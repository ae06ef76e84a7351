#pragma once
// Tells what an input file is, by its content alone, and where the C64's RAM
// is in it: a raw memory dump; a VICE snapshot (of a C64, or a C128's bank
// 0); a Frodo snapshot; a RetroArch state of the VICE core, in its container
// or the core's data alone; and any of these compressed with gzip or with
// RetroArch's rzip, layer on layer (the table of InputFormats.h). Compressed
// files are unpacked as a stream: only the RAM is kept, so memory stays
// flat whatever the file unpacks to, and a file that unpacks to more than
// kMaxUnpacked is refused.

#include "ByteSource.h"
#include "RamLocation.h"

// How far the reader goes.
enum class InputDepth {
    unpack,    // compressed and wrapped files too (quorvex)
    fileOnly,  // refuses a compressed or wrapped file with a reason that says
               // quorvex reads it (quorvex-origin, whose /o is a file offset)
};

// Reads the file once. A raw dump costs one read of its first 32 bytes; a
// snapshot in the file costs its headers, read ahead in pieces; a
// compressed file is read whole, once, and its RAM comes with the digest
// of the file's bytes as they were read (fileDigest).
RamLocation ReadInput(const ByteSource& file, InputDepth depth = InputDepth::unpack);

// Whether a second reading found what the first one did: the same kind,
// names, offset, length and, unpacked, the same RAM and digest.
bool SameLocation(const RamLocation& first, const RamLocation& second);
