// The POSIX backend's opens and files: the calls of OsFile.h that open,
// close, duplicate, read, write and flush a file, move its position, set its
// end and lock byte ranges of it, each giving the effect of the Win32 call it
// is named after. Backend.h holds the map of the other units. The traps
// worth knowing here:
//
// - A FIFO would block the open until a writer comes, so files are opened
//   non-blocking (OpenFile switches them back afterwards), and never with
//   O_TRUNC: truncation waits for the share check.
// - An open with no access can still be measured and its position moved, as
//   on Windows, but not read, written or locked. It is opened for reading (or
//   writing, where reading is not allowed) and the layer refuses the access it
//   did not ask for; only where neither is allowed does it use O_PATH, whose
//   position the layer keeps itself.
// - Create-always must never truncate before the share check: OpenFile opens
//   without O_TRUNC, checks, and only then truncates (TruncateForCreateLocked,
//   through a second descriptor when the open itself has no write access), so
//   that naming an open input as the output leaves the input intact.
// - A path is opened by its full path where there is one, so that the file
//   opened is the one whose path is printed; one longer than a call takes is
//   walked from the root, one folder at a time (WalkPath).
// - Opening a directory "succeeds" for reading on POSIX; Windows refuses it,
//   and so does this layer (EISDIR).
// - Positions are 32-bit, as SetFilePointer without a high part gives them: a
//   seek whose result does not fit fails with EOVERFLOW and leaves the
//   position where it was. An open without access through O_PATH has no
//   position of its own: the registry keeps it.
// - A duplicate's and a mapping's copies of a descriptor are made at the
//   lowest free number; under Emscripten's NODERAWFS only dup does that
//   (CopyDescriptor).

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdint>
#include <string>

#include "Backend.h"
#include "OsFile.h"

namespace os {

using namespace posix;

namespace {

// Runs last(directory, name) on the last component of a path: from the
// working directory when the path fits one call (the name is then the whole
// path, and a name that is no full path goes there as given), otherwise from
// the root down, one directory at a time. The path is normalised, so each
// step names a real child, never "." or "..".
template <class LastStep>
int WalkPath(const std::string& path, bool full, LastStep last) {
    if (!full || path.size() < PATH_MAX) {
        return last(AT_FDCWD, path.c_str());
    }
    int directory = open("/", kStepFlags);
    std::size_t start = 1;
    while (directory >= 0) {
        const std::size_t stop = path.find('/', start);
        const bool isLast = stop == std::string::npos || stop + 1 == path.size();
        const std::string part = path.substr(start, isLast ? std::string::npos : stop - start);
        const int next =
            isLast ? last(directory, part.c_str()) : openat(directory, part.c_str(), kStepFlags);
        {
            ErrnoKeeper keep;
            close(directory);
        }
        if (isLast) {
            return next;
        }
        directory = next;
        start = stop + 1;
    }
    return -1;
}

// The 32-bit position a seek gives, or false (EINVAL for a negative result,
// EOVERFLOW for one that does not fit).
bool NewPosition(off_t base, std::int32_t offset, std::uint32_t& position) {
    const off_t result = base + offset;
    if (result < 0) {
        return Fail(EINVAL);
    }
    if (result > static_cast<off_t>(0xFFFFFFFFu)) {
        return Fail(EOVERFLOW);
    }
    position = static_cast<std::uint32_t>(result);
    return true;
}

// A seek on a descriptor without a position of its own (O_PATH): the layer
// keeps it. False when the descriptor is not one of those.
bool SeekKept(int fd, std::int32_t offset, SeekOrigin origin, std::uint32_t* position, bool& kept)
    QUORVEX_EXCLUDES(Registry::lock) {
    Registry& registry = TheRegistry();
    MutexLock guard(Registry::lock);
    const auto found = registry.descriptors.find(fd);
    kept = found != registry.descriptors.end() && found->second.keepsPosition;
    if (!kept) {
        return false;
    }
    off_t base = 0;
    switch (origin) {
        case SeekOrigin::Begin:
            break;
        case SeekOrigin::Current:
            base = found->second.position;
            break;
        case SeekOrigin::End: {
            struct stat info {};
            if (fstat(fd, &info) != 0) {
                return false;
            }
            base = info.st_size;
            break;
        }
        case SeekOrigin::Unknown:
            return Fail(EINVAL);
    }
    if (!NewPosition(base, offset, found->second.position)) {
        return false;
    }
    *position = found->second.position;
    return true;
}

// Back to blocking reads and writes, once the open is done (it was made
// non-blocking for a FIFO's sake). Of the flags F_SETFL changes, the open set
// only O_NONBLOCK (OpenDescriptor), so the flags it leaves are none of them.
bool BlockAgain(int fd) { return fcntl(fd, F_SETFL, 0) == 0; }

// The claim of an open's share mode; an open without access takes no part
// in sharing.
bool ClaimShareModeLocked(Registry& registry, int fd, const FileKey& key,
                          const OpenRequest& request) QUORVEX_REQUIRES(Registry::lock) {
    if (!request.read && !request.write) {
        return true;
    }
    Claim wanted{request.read, request.write, request.shareRead, request.shareWrite, 0,
                 false,        false};
    wanted.changes = request.write || request.disposition == Disposition::CreateAlways;
    return ClaimLocked(registry, fd, key, wanted);
}

// Create-always never replaces the process's own standard output: EBUSY,
// and the request's refusedStreams says which stream. Standard error's file
// is opened as any other.
bool NotStandardOutput(const struct stat& info, const OpenRequest& request) {
    const std::uint32_t streams = StandardStreamsOfStat(info) & kStandardOutput;
    if (streams == 0) {
        return true;
    }
    if (request.refusedStreams != nullptr) {
        *request.refusedStreams = streams;
    }
    return Fail(EBUSY);
}

}  // namespace

// Under Emscripten's NODERAWFS (the node build) fcntl(F_DUPFD_CLOEXEC, 0)
// hands back descriptor 0 itself, over standard input, so there the copy is
// made with dup, which gives the lowest free number; nothing is ever executed
// there, so close-on-exec means nothing.
int posix::CopyDescriptor(int fd, bool inheritable) {
#ifdef __EMSCRIPTEN__
    static_cast<void>(inheritable);
    return dup(fd);
#else
    return fcntl(fd, inheritable ? F_DUPFD : F_DUPFD_CLOEXEC, 0);
#endif
}

// ---- The open of a path ------------------------------------------------------

int posix::OpenPath(const std::string& path, bool full, int flags, mode_t mode) {
    return WalkPath(path, full, [flags, mode](int directory, const char* name) {
        return openat(directory, name, flags, mode);
    });
}

int posix::StatPath(const std::string& path, struct stat& info) {
    const bool full = !path.empty() && path[0] == '/';
    return WalkPath(path, full, [&info](int directory, const char* name) {
        return fstatat(directory, name, &info, 0);
    });
}

int posix::OpenDescriptor(const std::string& path, bool full, const OpenRequest& request,
                          Access& access, bool& keepsPosition) {
    int flags = O_NONBLOCK | O_NOCTTY;
    if (!request.inheritable) {
        flags |= O_CLOEXEC;
    }
    if (request.disposition != Disposition::OpenExisting) {
        flags |= O_CREAT;  // never O_TRUNC: truncation waits for the share check
    }
    keepsPosition = false;
    if (request.read || request.write) {
        access = request.read && request.write ? Access::ReadWrite
                 : request.write               ? Access::Write
                                               : Access::Read;
        flags |= request.read && request.write ? O_RDWR : (request.write ? O_WRONLY : O_RDONLY);
        return OpenPath(path, full, flags, 0666);
    }
    access = Access::None;
    int fd = OpenPath(path, full, flags | O_RDONLY, 0666);
    if (fd < 0 && errno == EACCES) {
        fd = OpenPath(path, full, flags | O_WRONLY, 0666);
    }
#if QUORVEX_USE_O_PATH
    if (fd < 0 && errno == EACCES) {
        if ((flags & O_CREAT) != 0) {
            // O_PATH cannot create; the file exists by now if it can be made.
            const int made =
                OpenPath(path, full, O_WRONLY | O_CREAT | O_CLOEXEC | O_NONBLOCK, 0666);
            if (made >= 0) {
                close(made);
            }
        }
        fd = OpenPath(path, full, O_PATH | (flags & O_CLOEXEC), 0);
        keepsPosition = fd >= 0;
    }
#endif
    return fd;
}

bool posix::TruncateForCreateLocked(Registry& registry, int fd, const std::string& path, bool full,
                                    const FileKey& key, Access access) {
    if (CanWrite(access)) {
        return ftruncate(fd, 0) == 0;
    }
    const int writer = OpenPath(path, full, O_WRONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY, 0);
    if (writer < 0) {
        return false;
    }
    struct stat info {};
    bool ok = fstat(writer, &info) == 0;
    if (ok && (info.st_dev != key.device || info.st_ino != key.inode)) {
        ok = Fail(EBUSY);  // the name now stands for another file
    }
    ok = ok && ftruncate(writer, 0) == 0;
    ErrnoKeeper keep;
    TrackLocked(registry, writer, key, Access::Write, nullptr, false);
    ReleaseLocked(registry, writer);
    return ok;
}

// ---- Open, close, duplicate, read, write, flush -----------------------------

FileHandle OpenFile(const char* name, const OpenRequest& request) QUORVEX_EXCLUDES(Registry::lock) {
    if (request.refusedStreams != nullptr) {
        *request.refusedStreams = 0;
    }
    // The path to open: the full path the caller made, or one made here.
    std::string path;
    bool full = true;
    if (request.fullPath != nullptr) {
        path = request.fullPath;
    } else if (!FullPath(path, name)) {
        path = name;
        full = false;
    }
    Access access = Access::None;
    bool keepsPosition = false;
    const int fd = OpenDescriptor(path, full, request, access, keepsPosition);
    if (fd < 0) {
        return kInvalidFileHandle;
    }
    struct stat info {};
    if (fstat(fd, &info) != 0) {
        ErrnoKeeper keep;
        close(fd);
        return kInvalidFileHandle;
    }
    const FileKey key{info.st_dev, info.st_ino};

    Registry& registry = TheRegistry();
    MutexLock guard(Registry::lock);
    // From here on the descriptor is the layer's: a failure releases it
    // through the table, so that its close cannot drop another open's locks.
    TrackLocked(registry, fd, key, access, nullptr, keepsPosition);
    // The rest of the open, each step only once the one before has passed:
    // a directory refused, blocking again, the share mode's claim, and for
    // create-always the refusal of standard output's file and, as O_TRUNC
    // does, the truncation of a regular file.
    bool settled = S_ISDIR(info.st_mode) ? Fail(EISDIR) : true;
    settled = settled && (keepsPosition || BlockAgain(fd));
    settled = settled && ClaimShareModeLocked(registry, fd, key, request);
    if (settled && request.disposition == Disposition::CreateAlways) {
        settled = NotStandardOutput(info, request) &&
                  (!S_ISREG(info.st_mode) ||
                   TruncateForCreateLocked(registry, fd, path, full, key, access));
    }
    if (!settled) {
        ErrnoKeeper keep;
        ReleaseLocked(registry, fd);
        return kInvalidFileHandle;
    }
    return fd;
}

bool CloseFile(FileHandle file) {
    int fd = -1;
    if (!ToFd(file, fd)) {
        return false;
    }
    // Linux releases the descriptor even when close reports an error, so a
    // failed close is never retried on the same number.
    return Release(fd);
}

bool DuplicateFile(FileHandle file, FileHandle* duplicate) QUORVEX_EXCLUDES(Registry::lock) {
    int fd = -1;
    if (!ToFd(file, fd)) {
        return false;
    }
    Registry& registry = TheRegistry();
    MutexLock guard(Registry::lock);
    const int copy = CopyDescriptor(fd, false);
    if (copy < 0) {
        return false;
    }
    // The duplicate is the same open: same access, same claim.
    const auto found = registry.descriptors.find(fd);
    if (found != registry.descriptors.end()) {
        const Descriptor original = found->second;
        TrackLocked(registry, copy, original.key, original.access, original.claim,
                    original.keepsPosition);
        registry.descriptors[copy].position = original.position;
    }
    *duplicate = copy;
    return true;
}

bool ReadFile(FileHandle file, void* buffer, std::uint32_t count, std::uint32_t* done) {
    *done = 0;
    int fd = -1;
    if (!ToFd(file, fd) || !Allows(fd, true, false)) {
        return false;
    }
    ssize_t got = 0;
    do {
        got = read(fd, buffer, count);
    } while (got < 0 && errno == EINTR);
    if (got < 0) {
        return false;
    }
    *done = static_cast<std::uint32_t>(got);
    return true;
}

bool WriteFile(FileHandle file, const void* buffer, std::uint32_t count, std::uint32_t* done) {
    *done = 0;
    int fd = -1;
    if (!ToFd(file, fd) || !Allows(fd, false, true)) {
        return false;
    }
    // Windows writes a synchronous request whole or reports how much fitted;
    // POSIX may store part of it, so keep going until it is all written or
    // the file system refuses more. A refusal after some bytes were stored is
    // a short write, which the caller reports as a full disk.
    const char* bytes = static_cast<const char*>(buffer);
    std::uint32_t written = 0;
    while (written < count) {
        const ssize_t put = write(fd, bytes + written, count - written);
        if (put < 0) {
            if (errno == EINTR) {
                continue;
            }
            if (written > 0 && (errno == ENOSPC || errno == EFBIG || errno == EDQUOT)) {
                break;
            }
            *done = written;
            return false;
        }
        if (put == 0) {
            break;
        }
        written += static_cast<std::uint32_t>(put);
    }
    *done = written;
    return true;
}

bool FlushFile(FileHandle file) {
    int fd = -1;
    if (!ToFd(file, fd)) {
        return false;
    }
    return fsync(fd) == 0;
}

// ---- Positions, ends and byte-range locks -----------------------------------

bool SeekFile(FileHandle file, std::int32_t offset, SeekOrigin origin, std::uint32_t* position) {
    int fd = -1;
    if (!ToFd(file, fd)) {
        return false;
    }
    bool kept = false;
    const bool keptResult = SeekKept(fd, offset, origin, position, kept);
    if (kept) {
        return keptResult;
    }
    int whence = SEEK_SET;
    switch (origin) {
        case SeekOrigin::Begin:
            whence = SEEK_SET;
            break;
        case SeekOrigin::Current:
            whence = SEEK_CUR;
            break;
        case SeekOrigin::End:
            whence = SEEK_END;
            break;
        case SeekOrigin::Unknown:
            return Fail(EINVAL);
    }
    // The position a failure must leave: a seek from the start never moves
    // past 32 bits (its distance is a signed 32-bit one) and one from the
    // current position knows where it came from, so only a seek from the
    // end asks first.
    off_t before = 0;
    if (whence == SEEK_END) {
        before = lseek(fd, 0, SEEK_CUR);
        if (before < 0) {
            return false;
        }
    }
    const off_t after = lseek(fd, static_cast<off_t>(offset), whence);
    if (after < 0) {
        return false;
    }
    if (after > static_cast<off_t>(0xFFFFFFFFu)) {
        lseek(fd, whence == SEEK_END ? before : after - offset, SEEK_SET);
        return Fail(EOVERFLOW);
    }
    *position = static_cast<std::uint32_t>(after);
    return true;
}

bool SetEndOfFile(FileHandle file) {
    int fd = -1;
    if (!ToFd(file, fd) || !Allows(fd, false, true)) {
        return false;
    }
    const off_t here = lseek(fd, 0, SEEK_CUR);
    return here >= 0 && ftruncate(fd, here) == 0;
}

bool LockRange(FileHandle file, std::uint32_t offset, std::uint32_t count)
    QUORVEX_EXCLUDES(Registry::lock) {
    int fd = -1;
    if (!ToFd(file, fd)) {
        return false;
    }
    if (count == 0) {
        return true;  // an empty range holds nothing (l_len 0 would mean "to the end")
    }
    Registry& registry = TheRegistry();
    MutexLock guard(Registry::lock);
    Access access = Access::None;
    if (!GetAccessLocked(registry, fd, access)) {
        return false;
    }
    if (access == Access::None) {
        return Fail(EBADF);  // a lock needs read or write access
    }
    // Within the process the table decides, this open's own ranges included,
    // as LockFile does; towards other processes the system's locks.
    const auto found = registry.descriptors.find(fd);
    FileState* state = nullptr;
    if (found != registry.descriptors.end()) {
        state = &registry.files[found->second.key];
        for (const RangeLock& held : state->ranges) {
            if (offset < held.offset + static_cast<std::uint64_t>(held.count) &&
                held.offset < offset + static_cast<std::uint64_t>(count)) {
                return Fail(EAGAIN);
            }
        }
    }
    struct flock lock = LockOf(access == Access::Read ? F_RDLCK : F_WRLCK, offset, count);
    if (access == Access::Read) {
        // A read-only descriptor can only take a shared lock; it is exclusive
        // as long as no other open holds any lock on the range.
        struct flock probe = lock;
        probe.l_type = F_WRLCK;
        if (fcntl(fd, kGetLock, &probe) != 0) {
            return false;
        }
        if (probe.l_type != F_UNLCK) {
            return Fail(EAGAIN);
        }
    }
    if (fcntl(fd, kSetLock, &lock) != 0) {
        return false;
    }
    if (state != nullptr) {
        state->ranges.push_back(RangeLock{found->second.claim, offset, count});
    }
    return true;
}

bool UnlockRange(FileHandle file, std::uint32_t offset, std::uint32_t count)
    QUORVEX_EXCLUDES(Registry::lock) {
    int fd = -1;
    if (!ToFd(file, fd)) {
        return false;
    }
    if (count == 0) {
        return true;
    }
    Registry& registry = TheRegistry();
    MutexLock guard(Registry::lock);
    struct flock lock = LockOf(F_UNLCK, offset, count);
    if (fcntl(fd, kSetLock, &lock) != 0) {
        return false;
    }
    const auto found = registry.descriptors.find(fd);
    if (found != registry.descriptors.end()) {
        auto& ranges = registry.files[found->second.key].ranges;
        const Claim* claim = found->second.claim;
        for (auto range = ranges.begin(); range != ranges.end(); ++range) {
            if (range->claim == claim && range->offset == offset && range->count == count) {
                ranges.erase(range);
                break;
            }
        }
    }
    return true;
}

}  // namespace os
