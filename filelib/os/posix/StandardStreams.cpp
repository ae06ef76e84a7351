// The POSIX backend's look at the process's standard streams: which of them
// write to a given file, by device and inode, so that every name a file has
// (hard links, symbolic links, "/dev/stdout", "/proc/self/fd/1") is told as
// the same file. A device is told by the device itself, so that two nodes
// of one loop device or disk are one file too.

#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <string>

#include "Backend.h"
#include "OsFile.h"

namespace os {

using namespace posix;

namespace {

// Whether two files are one: the same inode, or nodes of the same device.
bool SameFile(const struct stat& one, const struct stat& other) {
    const bool device = S_ISBLK(one.st_mode) || S_ISCHR(one.st_mode);
    if (device) {
        return (one.st_mode & S_IFMT) == (other.st_mode & S_IFMT) && one.st_rdev == other.st_rdev;
    }
    return one.st_dev == other.st_dev && one.st_ino == other.st_ino;
}

}  // namespace

// A stream that is closed or cannot be examined is none; errno is kept,
// since that is an answer, not a failure.
std::uint32_t posix::StandardStreamsOfStat(const struct stat& info) {
    ErrnoKeeper keep;
    std::uint32_t streams = 0;
    const struct {
        int fd;
        std::uint32_t bit;
    } kStreams[] = {{STDOUT_FILENO, kStandardOutput}, {STDERR_FILENO, kStandardError}};
    for (const auto& stream : kStreams) {
        struct stat written {};
        if (fstat(stream.fd, &written) == 0 && SameFile(written, info)) {
            streams |= stream.bit;
        }
    }
    return streams;
}

bool StandardStreamsOfFile(FileHandle file, std::uint32_t* streams) {
    *streams = 0;
    int fd = -1;
    if (!ToFd(file, fd)) {
        return false;
    }
    struct stat opened {};
    if (fstat(fd, &opened) != 0) {
        return false;
    }
    *streams = StandardStreamsOfStat(opened);
    return true;
}

bool StandardStreamsOfPath(const char* name, std::uint32_t* streams) {
    *streams = 0;
    // The file that OpenFile would open for this name.
    std::string path;
    if (!FullPath(path, name)) {
        path = name;
    }
    struct stat named {};
    if (StatPath(path, named) != 0) {
        return false;
    }
    *streams = StandardStreamsOfStat(named);
    return true;
}

// A socket is the one kind of stream that no name opens (a socket's
// /proc/self/fd entry refuses to open); everything else, pipes and
// terminals too, can be named as a run's file.
std::uint32_t NamedStandardStreams() {
    ErrnoKeeper keep;
    std::uint32_t streams = 0;
    struct stat info {};
    if (fstat(STDOUT_FILENO, &info) == 0 && !S_ISSOCK(info.st_mode)) {
        streams |= kStandardOutput;
    }
    if (fstat(STDERR_FILENO, &info) == 0 && !S_ISSOCK(info.st_mode)) {
        streams |= kStandardError;
    }
    return streams;
}

FileHandle StandardOutputHandle() { return STDOUT_FILENO; }

}  // namespace os
