// The POSIX backend's opens and files: the calls of OsFile.h that open,
// close, duplicate, read, write and flush a file, move its position, set its
// end and lock byte ranges of it, each giving the effect of the Win32 call it
// is named after. Backend.h holds the map of the other units. The traps
// worth knowing here:
//
// - Create-always must never truncate before the share check: the file is
//   opened without O_TRUNC, checked, and only then truncated (Paths.cpp says
//   how).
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
#include <cstdint>
#include <string>

#include "Backend.h"
#include "OsFile.h"

namespace os {

using namespace posix;

namespace {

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

// The rest of an open once its descriptor is tracked: the refusal of a
// directory, blocking reads and writes again, the claim of its share mode,
// and create-always's refusal of a standard stream and its truncation. False (errno set) when any
// of them fails; the caller then releases the descriptor.
bool SettleOpenLocked(Registry& registry, int fd, const struct stat& info,
                      const OpenRequest& request, const std::string& path, bool full, Access access,
                      bool keepsPosition) QUORVEX_REQUIRES(Registry::lock) {
    if (S_ISDIR(info.st_mode)) {
        return Fail(EISDIR);
    }
    if (!keepsPosition) {
        // Back to blocking reads and writes, now that the open is done.
        const int status = fcntl(fd, F_GETFL);
        if (status < 0 || fcntl(fd, F_SETFL, status & ~O_NONBLOCK) != 0) {
            return false;
        }
    }
    const FileKey key{info.st_dev, info.st_ino};
    if (request.read || request.write) {
        // An open without access takes no part in sharing.
        Claim wanted{request.read, request.write, request.shareRead, request.shareWrite, 0,
                     false,        false};
        wanted.changes = request.write || request.disposition == Disposition::CreateAlways;
        if (!ClaimLocked(registry, fd, key, wanted)) {
            return false;
        }
    }
    if (request.disposition != Disposition::CreateAlways) {
        return true;
    }
    // Create-always: never over the process's own standard output, and,
    // as O_TRUNC does, the truncation of regular files only. Standard
    // error's file is opened as any other.
    const std::uint32_t streams = StandardStreamsOfStat(info) & kStandardOutput;
    if (streams != 0) {
        if (request.refusedStreams != nullptr) {
            *request.refusedStreams = streams;
        }
        return Fail(EBUSY);
    }
    return !S_ISREG(info.st_mode) || TruncateForCreateLocked(registry, fd, path, full, key, access);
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
    if (!SettleOpenLocked(registry, fd, info, request, path, full, access, keepsPosition)) {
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
