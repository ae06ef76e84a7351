// The POSIX backend's stamps of files that other programs may change while a
// run has them: the stamp of an open file or of a path (device, inode, size,
// modification time, links, kind), and the length of an open file as the
// system reports it. What a run makes of a stamp (which changes count) is
// the file library's business (cFileStamp).

#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>

#include "Backend.h"
#include "OsFile.h"

namespace os {

using namespace posix;

namespace {

void StampOf(const struct stat& info, FileStamp* stamp) {
    stamp->device = static_cast<std::uint64_t>(info.st_dev);
    stamp->inode = static_cast<std::uint64_t>(info.st_ino);
    stamp->size = static_cast<std::uint64_t>(info.st_size);
    stamp->modifySeconds = static_cast<std::int64_t>(info.QUORVEX_MODIFY_TIME.tv_sec);
    stamp->modifyNanoseconds = static_cast<std::int64_t>(info.QUORVEX_MODIFY_TIME.tv_nsec);
    stamp->links = static_cast<std::uint64_t>(info.st_nlink);
    stamp->regular = S_ISREG(info.st_mode);
}

}  // namespace

std::uint64_t posix::LengthOf(int fd, const struct stat& info) {
    if (!S_ISBLK(info.st_mode)) {
        return static_cast<std::uint64_t>(info.st_size);
    }
    // A block device's st_size is 0; its end is where a seek to the end
    // lands, as SeekFile and so cFile::GetLength find it. The position is
    // put back. A descriptor without a position (O_PATH) keeps st_size.
    ErrnoKeeper keep;
    const off_t here = lseek(fd, 0, SEEK_CUR);
    if (here < 0) {
        return static_cast<std::uint64_t>(info.st_size);
    }
    const off_t end = lseek(fd, 0, SEEK_END);
    lseek(fd, here, SEEK_SET);
    return end < 0 ? static_cast<std::uint64_t>(info.st_size) : static_cast<std::uint64_t>(end);
}

bool StampFile(FileHandle file, FileStamp* stamp) {
    AtSeam(SeamPoint::BeforeStamp);
    int fd = -1;
    if (!ToFd(file, fd)) {
        return false;
    }
    struct stat info {};
    if (fstat(fd, &info) != 0) {
        return false;
    }
    StampOf(info, stamp);
    stamp->size = LengthOf(fd, info);
    AtSeam(SeamPoint::AfterStamp);
    return true;
}

bool StampPath(const char* path, FileStamp* stamp) {
    struct stat info {};
    if (StatPath(path, info) != 0) {
        return false;
    }
    StampOf(info, stamp);
    return true;
}

}  // namespace os
