#pragma once
// The cave job's reading of a VICE snapshot: the snapshot walk over the
// input file that the job already holds open, read with the file's own Seek
// and Read. The walk reads only the file header and the 22-byte module
// headers, a few dozen small reads, and it runs before anything else is
// made: the input's mapping is made later, over the bitmap, in the job's
// usual order. A failed read raises cFileException like every other failed
// call on the input.

#include <cstdint>

#include "SnapshotRam.h"

class cFile;

// Whether the input, of the given measured length, begins with the snapshot
// signature.
bool InputIsSnapshot(cFile& input, std::uint32_t length);

// The RAM of the snapshot in the input, of the given measured length, or why
// there is none.
SnapshotOrigin FindInputSnapshotRam(cFile& input, std::uint32_t length);
