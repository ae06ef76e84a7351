// The POSIX backend's look at files that other programs may change while a
// run has them: the stamp of an open file or of a path (device, inode, size,
// modification time, links, kind), the length a view really holds, and
// whether an open file is the process's standard output. What a run makes of
// a stamp (which changes count) is the file library's business
// (cFileStamp); the fault guard is in OsFilePosixGuard.cpp.

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <mutex>

#include "OsFile.h"
#include "OsFilePosixPaths.h"
#include "OsFilePosixShare.h"
#include "OsFilePosixShared.h"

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

bool ViewSize(const void* base, std::uint64_t* size) {
    Registry& registry = TheRegistry();
    std::lock_guard<std::mutex> guard(registry.lock);
    auto found = registry.views.find(const_cast<void*>(base));
    if (found == registry.views.end()) {
        return Fail(EINVAL);
    }
    *size = found->second;
    return true;
}

bool IsStandardOutputFile(FileHandle file, bool* same) {
    *same = false;
    int fd = -1;
    if (!ToFd(file, fd)) {
        return false;
    }
    struct stat opened {};
    if (fstat(fd, &opened) != 0) {
        return false;
    }
    ErrnoKeeper keep;  // no standard output is an answer, not a failure
    struct stat output {};
    *same = fstat(STDOUT_FILENO, &output) == 0 && output.st_dev == opened.st_dev &&
            output.st_ino == opened.st_ino;
    return true;
}

}  // namespace os
