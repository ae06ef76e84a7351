#pragma once
// The snapshot walk over a seekable binary stream: bytes in memory read as a
// snapshot file, for the walk's unit tests and the fuzz targets, which model
// the programs' reading of a file with it.

#include <istream>

#include "SnapshotRam.h"

// Finds the RAM in the snapshot in `file`, a seekable binary stream
// positioned anywhere; the walk reads it from its start. A stream that
// cannot be measured or read is refused with "cannot read the file".
SnapshotOrigin FindSnapshotRamInStream(std::istream& file);
