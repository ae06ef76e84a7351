#pragma once
// The record of a file's identity and change marks that the platform layer
// fills (os::StampFile, os::StampPath) and cFileStamp keeps: plain
// integers, so that no platform header leaks out of filelib/.

#include <cstdint>

namespace os {

// A file's identity (device and inode; on Windows the volume's serial
// number and the file index), its size, its last modification time, to the
// nanosecond where the file system keeps it, its number of links (names),
// and whether it is a regular file (not a directory, device, FIFO or
// socket).
struct FileStamp {
    std::uint64_t device = 0;
    std::uint64_t inode = 0;
    std::uint64_t size = 0;
    std::int64_t modifySeconds = 0;
    std::int64_t modifyNanoseconds = 0;
    std::uint64_t links = 0;
    bool regular = false;
};

}  // namespace os
