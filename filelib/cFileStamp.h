#pragma once
// cFileStamp: what a file is and how it stood at one moment: its identity
// (device and inode), its size, its modification time to the nanosecond,
// its number of links and whether it is a regular file.
//
// Two stamps of the same open file have the same contents marks unless
// something wrote, truncated or extended the file in between. The status
// change time, the links and the names are not contents: a chmod, a new
// hard link or a rename over the file's name change none of its bytes. A
// file system with a coarse clock can give a write the same time as the
// write before it; a caller that must notice every change of the bytes it
// reads compares those bytes as well.

#include <cstdint>

#include "FileStamp.h"

class cFile;

class cFileStamp {
public:
    // Takes the stamp of an open file; a failure raises cFileException
    // naming the file's full path.
    explicit cFileStamp(const cFile& file);

    std::uint64_t GetSize() const { return stamp.size; }
    // Not a directory, device, FIFO or socket.
    bool IsRegular() const { return stamp.regular; }

    // The same file with the same size and modification time.
    bool SameContents(const cFileStamp& other) const;

    // True when path names this very file now, and the file still has a
    // name at all (at least one link). False when path names another file
    // or nothing, or cannot be followed.
    bool IsNamedBy(const char* path) const;

private:
    os::FileStamp stamp;
};
