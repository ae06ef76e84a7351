#pragma once
// What every unit of the POSIX backend uses, the registry's too: the
// mechanisms the build chose, the care of errno on failure paths, the rule
// that turns a handle into a descriptor, and lock records. Below the
// registry (Registry.h) and the backend's header (Backend.h), which
// includes it.

#include <fcntl.h>
#include <sys/types.h>

#include <cerrno>
#include <climits>

#include "OsFile.h"

// The mechanisms, as the build's feature checks found them (QUORVEX_HAVE_*,
// what the system offers; QUORVEX_USE_*, what the backend uses), generated
// by filelib/CMakeLists.txt from PosixFeatures.h.in.
#include "PosixFeatures.h"

// The nanosecond modification time: st_mtim (POSIX 2008), or macOS's
// st_mtimespec.
#if QUORVEX_HAVE_STAT_TIM
#define QUORVEX_MODIFY_TIME st_mtim
#else
#define QUORVEX_MODIFY_TIME st_mtimespec
#endif

namespace os::posix {

// Keeps errno across cleanup calls on a failure path.
class ErrnoKeeper {
public:
    ErrnoKeeper() : saved_(errno) {}
    ~ErrnoKeeper() { errno = saved_; }
    ErrnoKeeper(const ErrnoKeeper&) = delete;
    ErrnoKeeper& operator=(const ErrnoKeeper&) = delete;

private:
    int saved_;
};

// Sets the last error and gives the "none" value of the caller's result:
// false, kNullMapping, nullptr.
template <class Result = bool>
Result Fail(int code, Result none = Result{}) {
    errno = code;
    return none;
}

// The descriptor a handle stands for; false (EBADF) for "no file" or a value
// that is no descriptor.
inline bool ToFd(FileHandle file, int& fd) {
    if (file < 0 || file > INT_MAX) {
        return Fail(EBADF);
    }
    fd = static_cast<int>(file);
    return true;
}

// The locks that hold share modes and byte ranges: open-file-description
// locks, which belong to the open, or classic fcntl locks, which belong to
// the process (Registry.cpp says what that costs).
#if QUORVEX_USE_OFD_LOCKS
inline constexpr bool kClassicLocks = false;
inline constexpr int kSetLock = F_OFD_SETLK;
inline constexpr int kGetLock = F_OFD_GETLK;
#else
inline constexpr bool kClassicLocks = true;
inline constexpr int kSetLock = F_SETLK;
inline constexpr int kGetLock = F_GETLK;
#endif

// A lock record for a byte range from the start of the file. Every field
// that is not set stays zero, as open-file-description locks require of
// l_pid.
inline struct flock LockOf(short type, off_t start, off_t length) {
    struct flock lock {};
    lock.l_type = type;
    lock.l_whence = SEEK_SET;
    lock.l_start = start;
    lock.l_len = length;
    return lock;
}

}  // namespace os::posix
