#pragma once
// The operating-system handle types that the file library hands across its
// public headers. They are plain integers so that no platform header leaks
// out of filelib/: a file descriptor on POSIX, the bits of a HANDLE on
// Windows.

#include <cstdint>

namespace os {

// An open file: a file descriptor on POSIX, a HANDLE on Windows.
using FileHandle = std::intptr_t;

// "No file": -1 is both INVALID_HANDLE_VALUE and the POSIX "no descriptor".
constexpr FileHandle kInvalidFileHandle = -1;

// A file-mapping object: a HANDLE on Windows; on POSIX the address of the
// backend's own mapping record.
using MappingHandle = std::intptr_t;

// "No mapping": the null handle on both platforms.
constexpr MappingHandle kNullMapping = 0;

}  // namespace os
