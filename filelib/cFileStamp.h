#pragma once
// cFileStamp: what an open file is and how it stood at one moment: its
// identity (device and inode), its size, and its status change and
// modification times to the nanosecond. Two stamps of the same open file
// differ when anything changed the file in between: another program that
// wrote, truncated or extended it, or replaced it under the same name
// (another inode).
//
// A file system with a coarse clock can give a write the same times as the
// write before it; a caller that must notice every change of the bytes it
// reads checks those bytes as well.

#include <cstdint>

#include "FileStamp.h"

class cFile;

class cFileStamp {
public:
    // Takes the stamp of an open file; a failure raises cFileException
    // naming the file's full path.
    explicit cFileStamp(const cFile& file);

    std::uint64_t GetSize() const { return stamp.size; }

    bool operator==(const cFileStamp& other) const;
    bool operator!=(const cFileStamp& other) const { return !(*this == other); }

private:
    os::FileStamp stamp;
};
