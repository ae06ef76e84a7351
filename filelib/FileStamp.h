#pragma once
// The record of an open file's identity and change marks that the platform
// layer fills (os::StampFile) and cFileStamp keeps: plain integers, so that
// no platform header leaks out of filelib/.

#include <cstdint>

namespace os {

// An open file's identity (device and inode; on Windows the volume's serial
// number and the file index), its size, and its last status change and
// modification times, to the nanosecond where the file system keeps them.
struct FileStamp {
    std::uint64_t device = 0;
    std::uint64_t inode = 0;
    std::uint64_t size = 0;
    std::int64_t changeSeconds = 0;
    std::int64_t changeNanoseconds = 0;
    std::int64_t modifySeconds = 0;
    std::int64_t modifyNanoseconds = 0;
};

}  // namespace os
