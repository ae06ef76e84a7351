#pragma once
// The snapshot walk over a file that the caller already holds open, read with
// the file's own Seek and Read: the cave job's input, and quorvex-origin's
// snapshot. The walk reads only the file header and the 22-byte module
// headers, a few dozen small reads, whatever the file's size. In the cave job
// it runs before anything else is made: the input's mapping is made later,
// over the bitmap, in the job's usual order. A failed read raises
// cFileException like every other failed call on the file.

#include <cstdint>

#include "SnapshotRam.h"

class cFile;

// The input, of the given measured length, as the bytes the readers read:
// each read seeks and reads the file. The file must outlive the source.
SnapshotSource InputSource(cFile& input, std::uint64_t length);

// Whether the input, of the given measured length, begins with the snapshot
// signature.
bool InputIsSnapshot(cFile& input, std::uint32_t length);

// The RAM of the snapshot in the input, of the given measured length, or why
// there is none.
SnapshotOrigin FindInputSnapshotRam(cFile& input, std::uint32_t length);
