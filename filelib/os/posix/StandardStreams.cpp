// The POSIX backend's look at the process's standard streams: which of them
// write to a given file, by device and inode, so that every name a file has
// (hard links, symbolic links, "/dev/stdout", "/proc/self/fd/1") is told as
// the same file. A device is told by the device itself, so that two nodes
// of one loop device or disk are one file too.
//
// Descriptors 1 and 2 are looked at once, and what was seen is kept: the
// process never points them elsewhere while it runs, so every later
// comparison asks the kept identity instead of the system.

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <string>

#include "Backend.h"
#include "OsFile.h"

namespace os {

using namespace posix;

namespace {

// What one look at standard output and standard error saw: whether each is
// open and, if so, what it is.
struct StreamsSeen {
    bool looked = false;
    bool open[2] = {false, false};
    struct stat info[2] = {};
};

StreamsSeen& Seen() {
    static StreamsSeen seen;
    return seen;
}

constexpr struct {
    int fd;
    std::uint32_t bit;
} kStreams[] = {{STDOUT_FILENO, kStandardOutput}, {STDERR_FILENO, kStandardError}};

// The kept look, made now when there is none. errno is kept: a closed
// stream is an answer, not a failure.
const StreamsSeen& Streams() {
    StreamsSeen& seen = Seen();
    if (!seen.looked) {
        ErrnoKeeper keep;
        for (int i = 0; i < 2; ++i) {
            seen.open[i] = fstat(kStreams[i].fd, &seen.info[i]) == 0;
        }
        seen.looked = true;
    }
    return seen;
}

// Whether two files are one: the same inode, or nodes of the same device.
bool SameFile(const struct stat& one, const struct stat& other) {
    const bool device = S_ISBLK(one.st_mode) || S_ISCHR(one.st_mode);
    if (device) {
        return (one.st_mode & S_IFMT) == (other.st_mode & S_IFMT) && one.st_rdev == other.st_rdev;
    }
    return one.st_dev == other.st_dev && one.st_ino == other.st_ino;
}

}  // namespace

// A stream that is closed or cannot be examined is none.
std::uint32_t posix::StandardStreamsOfStat(const struct stat& info) {
    const StreamsSeen& seen = Streams();
    std::uint32_t streams = 0;
    for (int i = 0; i < 2; ++i) {
        if (seen.open[i] && SameFile(seen.info[i], info)) {
            streams |= kStreams[i].bit;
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
    const StreamsSeen& seen = Streams();
    std::uint32_t streams = 0;
    for (int i = 0; i < 2; ++i) {
        if (seen.open[i] && !S_ISSOCK(seen.info[i].st_mode)) {
            streams |= kStreams[i].bit;
        }
    }
    return streams;
}

// A closed descriptor 0, 1 or 2 would be the next open's, and so a file of
// the run would be taken for a standard stream (the report written into the
// picture, the dump refused as standard output). Each closed one gets the
// null device instead, in order, so that the open lands on that very number;
// the lines written to it are lost, as they were to the closed stream, and
// it stays no file of the run (the null device named as the output is no
// refusal). Standard output and standard error are looked at here, once,
// for the run.
std::uint32_t OpenClosedStandardStreams() {
    ErrnoKeeper keep;
    StreamsSeen& seen = Seen();
    std::uint32_t closed = 0;
    for (int fd = STDIN_FILENO; fd <= STDERR_FILENO; ++fd) {
        struct stat stdinInfo {};
        const bool kept = fd != STDIN_FILENO;
        struct stat& info = kept ? seen.info[fd - STDOUT_FILENO] : stdinInfo;
        const bool isOpen = fstat(fd, &info) == 0;
        if (kept) {
            seen.open[fd - STDOUT_FILENO] = isOpen;
        }
        if (isOpen || errno != EBADF) {
            continue;
        }
        if (kept) {
            closed |= kStreams[fd - STDOUT_FILENO].bit;
        }
        const int null = open("/dev/null", fd == STDIN_FILENO ? O_RDONLY : O_WRONLY);
        if (null > fd) {
            // A lower number was closed and could not be given the null
            // device: put this one where it belongs.
            dup2(null, fd);
            close(null);
        }
    }
    seen.looked = true;
    return closed;
}

void ForgetStandardStreams() { Seen().looked = false; }

}  // namespace os
