#pragma once
// quorvex-origin's reading of a snapshot: the snapshot walk over a seekable
// binary stream.

#include <istream>

#include "SnapshotRam.h"

// Finds the RAM in the snapshot in `file`, a seekable binary stream
// positioned anywhere; the walk reads it from its start. A stream that
// cannot be measured or read is refused with "cannot read the file".
SnapshotOrigin FindSnapshotRamInStream(std::istream& file);
