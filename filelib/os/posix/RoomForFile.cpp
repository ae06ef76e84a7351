// The POSIX backend's room for a new file: the file-size limit and the free
// space of the file system that would hold the file, measured before a
// create-always open empties an existing file of the name.

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <string>

#include "Backend.h"
#include "OsFile.h"

namespace os {

#ifdef __EMSCRIPTEN__

// The page's and node's file systems live in memory or on the host's
// behalf: no limit that the program could meet first.
bool RoomForFile(const char* /*fullPath*/, std::uint64_t /*size*/) { return true; }

#else

using namespace posix;

namespace {

// The file-size limit (ulimit -f) lets a file grow to exactly its number of
// bytes. A write past it raises SIGXFSZ, which ends the process unless it is
// ignored (IgnoreWriteSignals): the write then fails with EFBIG, the error
// given here. An unlimited or unreadable limit has nothing to say.
bool WithinSizeLimit(std::uint64_t size) {
    struct rlimit limit {};
    if (getrlimit(RLIMIT_FSIZE, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY) {
        return true;
    }
    if (size > static_cast<std::uint64_t>(limit.rlim_cur)) {
        return Fail(EFBIG);
    }
    return true;
}

// The folder part of a full path: everything before the last "/", or "/".
std::string FolderOf(const std::string& path) {
    const std::size_t slash = path.rfind('/');
    if (slash == std::string::npos) {
        return ".";
    }
    return slash == 0 ? std::string("/") : path.substr(0, slash);
}

// The free space of the folder's file system against the file's blocks.
// The blocks a file system hands out are its fragments (f_frsize); what a
// process may take of them is f_bavail, except for the superuser, for whom
// the blocks kept back for it (f_bfree beyond f_bavail) are free too. A
// file the open will empty gives back its allocated blocks (st_blocks, in
// units of 512 bytes whatever the file system's block). Where the name
// leads to a file on another file system (a link), the folder's space says
// nothing about it: no verdict.
bool EnoughSpace(const std::string& path, std::uint64_t size) {
    const int folder = OpenPath(FolderOf(path), true, O_RDONLY | O_DIRECTORY | O_CLOEXEC, 0);
    if (folder < 0) {
        return true;
    }
    struct statvfs space {};
    if (fstatvfs(folder, &space) != 0 || space.f_frsize == 0) {
        close(folder);
        return true;
    }
    const std::uint64_t fragment = space.f_frsize;
    const std::uint64_t needed = size / fragment + (size % fragment != 0 ? 1 : 0);
    // The usual case: room enough for anyone, whatever an old file gives
    // back; nothing more to ask the system.
    if (needed <= space.f_bavail) {
        close(folder);
        return true;
    }
    struct stat where {};
    const bool measured = fstat(folder, &where) == 0;
    close(folder);
    if (!measured) {
        return true;
    }
    std::uint64_t freed = 0;
    struct stat existing {};
    if (StatPath(path, existing) == 0) {
        if (existing.st_dev != where.st_dev) {
            return true;
        }
        if (S_ISREG(existing.st_mode)) {
            freed = static_cast<std::uint64_t>(existing.st_blocks) * 512u;
        }
    }
    const std::uint64_t blocks = geteuid() == 0 ? space.f_bfree : space.f_bavail;
    const std::uint64_t room = blocks + freed / fragment;
    if (needed > room) {
        return Fail(ENOSPC);
    }
    return true;
}

}  // namespace

bool RoomForFile(const char* fullPath, std::uint64_t size) {
    if (fullPath == nullptr || *fullPath == '\0') {
        return true;
    }
    return WithinSizeLimit(size) && EnoughSpace(fullPath, size);
}

#endif

}  // namespace os
