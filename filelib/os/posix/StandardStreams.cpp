// The POSIX backend's look at the process's standard streams: which of them
// write to a given file, by device and inode, so that every name a file has
// (hard links, symbolic links, "/dev/stdout", "/proc/self/fd/1") is told as
// the same file.

#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <string>

#include "Backend.h"
#include "OsFile.h"

namespace os {

using namespace posix;

// A stream that is closed or cannot be examined is none; errno is kept,
// since that is an answer, not a failure.
std::uint32_t posix::StandardStreamsOfStat(const struct stat& info) {
    ErrnoKeeper keep;
    std::uint32_t streams = 0;
    const struct {
        int fd;
        std::uint32_t bit;
    } kStreams[] = {{STDOUT_FILENO, kStandardOutputStream}, {STDERR_FILENO, kStandardErrorStream}};
    for (const auto& stream : kStreams) {
        struct stat written {};
        if (fstat(stream.fd, &written) == 0 && written.st_dev == info.st_dev &&
            written.st_ino == info.st_ino) {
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

bool StandardOutputIsRegularFile() {
    return (RegularStandardStreams() & kStandardOutputStream) != 0;
}

std::uint32_t RegularStandardStreams() {
    ErrnoKeeper keep;
    std::uint32_t streams = 0;
    struct stat info {};
    if (fstat(STDOUT_FILENO, &info) == 0 && S_ISREG(info.st_mode)) {
        streams |= kStandardOutputStream;
    }
    if (fstat(STDERR_FILENO, &info) == 0 && S_ISREG(info.st_mode)) {
        streams |= kStandardErrorStream;
    }
    return streams;
}

}  // namespace os
