#pragma once
// The POSIX backend's one internal header: the map of its units, and what
// they share (the mechanisms the build chose, the care of errno on failure
// paths, the rule that turns a handle into a descriptor, lock records, the
// entry to the test seams, the calls one unit makes of another).
//
// The backend's units, all in this folder, each giving the calls of
// OsFile.h for one concern:
// - Errors.cpp          the last error and the C library's description of it
// - Files.cpp           opens and files: the open of a path (step by step
//                       where it is long), open, create-always's truncation,
//                       close, duplicate, read, write, flush, positions, the
//                       end of a file, byte-range locks
// - Mappings.cpp        mappings, with the growth of a file, and views:
//                       MapView, UnmapView and the length a view holds
// - Registry.cpp        the registry of the process's files, opens and
//                       descriptors: share modes within the process, the
//                       claims' wait, the deferred closes (Registry.h: the
//                       registry and its lock rules)
// - ShareMarkers.cpp    share modes towards other processes: the markers
//                       they see and one round of a claim against theirs
// - Paths.cpp           full paths, file names and titles
// - RoomForFile.cpp     the room for a new file: the file-size limit and the
//                       free space of the file system the name leads to
// - FaultGuard.cpp      the guard that turns a fault on a mapped file into a
//                       result
// - Stamps.cpp          the stamps of open files and of paths
// - StandardStreams.cpp which of the process's standard streams write to a file
// - TestSeams.cpp       the hook that tests install at the seams
// - WriteSignals.cpp    the signals of failed writes, ignored
//
// One source serves Linux, macOS and the BSDs; where a system lacks a call,
// a fallback gives the same effect. The build's feature checks choose
// (QUORVEX_USE_* in the generated PosixFeatures.h); each fallback can be
// forced on Linux, where the whole suite then runs over it. The internal
// parts live in os::posix.
//
// errno is the last error code (LastError); every cleanup on a failure path
// keeps it (ErrnoKeeper).

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/types.h>

#include <cerrno>
#include <climits>
#include <string>

#include "OsFile.h"
#include "Registry.h"
#include "ThreadSafety.h"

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

// Calls the test seams' hook at a point (TestSeams.cpp): 0 where no hook is
// installed, else what the hook returns. errno is kept. Never called with the
// registry's lock held (rule 4 of Registry.h).
int AtSeam(SeamPoint point) QUORVEX_EXCLUDES(Registry::lock);

// A second descriptor of the same open file, at the lowest free number,
// closed on exec unless inheritable (Files.cpp).
int CopyDescriptor(int fd, bool inheritable);

// The length of an open file as the system reports it: st_size, or for a
// block device the end a seek finds (Stamps.cpp). errno is kept.
std::uint64_t LengthOf(int fd, const struct stat& info);

// The streams among standard output and standard error (kStandardOutput,
// kStandardError) that write to the file info describes: the same device and
// inode, or for a device node the same device (StandardStreams.cpp).
std::uint32_t StandardStreamsOfStat(const struct stat& info);

// The most links a resolution follows before it gives up (ELOOP), as Linux.
constexpr int kMaxLinks = 40;

// The flags of the descriptors a walk through folders holds, one folder at a
// time.
#if QUORVEX_USE_O_PATH
constexpr int kStepFlags = O_PATH | O_DIRECTORY | O_CLOEXEC;
#else
constexpr int kStepFlags = O_RDONLY | O_DIRECTORY | O_CLOEXEC;
#endif

// ---- The open of a path (Files.cpp) ------------------------------------------

// Opens a path: the normalised full path of the name where there is one
// (full), so that the file opened is the one whose path is printed. A full
// path longer than one call takes is opened from the root down, one
// directory at a time. A name that is no full path is opened as given.
int OpenPath(const std::string& path, bool full, int flags, mode_t mode);

// stat of a path, its links followed as OpenPath opens it; a path that does
// not start at the root is looked up from the working directory.
int StatPath(const std::string& path, struct stat& info);

// Opens a descriptor for an open request, non-blocking and never truncating:
// with the access asked for, or, for an open without access, with whatever
// access the file allows (access says which; the layer refuses the rest).
// keepsPosition is set for a descriptor that has no position of its own.
int OpenDescriptor(const std::string& path, bool full, const OpenRequest& request, Access& access,
                   bool& keepsPosition);

// Create-always truncates whatever the open's access, once the share check
// has passed: through fd where it can write, else through a second
// descriptor of the same file, opened by path (EBUSY when the path now
// names another file). Keeps the registry's lock rules (Registry.h).
bool TruncateForCreateLocked(Registry& registry, int fd, const std::string& path, bool full,
                             const FileKey& key, Access access) QUORVEX_REQUIRES(Registry::lock);

}  // namespace os::posix
