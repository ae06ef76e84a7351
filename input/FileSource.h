#pragma once
// The readers' bytes over a file that the caller already holds open with the
// file library (the cave job's input, quorvex-origin's snapshot), read with
// the file's own Seek and Read. A failed read raises cFileException like
// every other failed call on the file.

#include <cstdint>

#include "ByteSource.h"

class cFile;

// The input, of the given measured length, as the bytes the readers read:
// each read seeks and reads the file. The file must outlive the source.
ByteSource FileSource(cFile& input, std::uint64_t length);
