// The POSIX backend of the file library's platform layer: the calls of
// OsFile.h, each giving the effect of the Win32 call it is named after over
// POSIX files and mappings. The other units hold what these calls share
// (OsFilePosixShared.h lists them): share modes and the registry, paths and
// the open of a path, the stamps of files that other programs may change,
// the fault guard and the test seams. The traps worth
// knowing here:
//
// - Create-always must never truncate before the share check: the file is
//   opened without O_TRUNC, checked, and only then truncated
//   (OsFilePosixPaths.cpp says how).
// - Opening a directory "succeeds" for reading on POSIX; Windows refuses it,
//   and so does this layer (EISDIR).
// - Positions are 32-bit, as SetFilePointer without a high part gives them: a
//   seek whose result does not fit fails with EOVERFLOW and leaves the
//   position where it was. An open without access through O_PATH has no
//   position of its own: the registry keeps it.
// - A read-write mapping larger than the file grows it with the blocks
//   reserved (posix_fallocate; F_PREALLOCATE on macOS; elsewhere by writing
//   the new bytes), so that a full disk is an error here, at creation, never
//   a SIGBUS when the picture is drawn into the view.
// - Mapping and view handles are records in the registry, so that a stale or
//   foreign handle is an error rather than a wild pointer.
// - A duplicate's and a mapping's copies of a descriptor are made at the
//   lowest free number; under Emscripten's NODERAWFS only dup does that
//   (CopyDescriptor).

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdint>
#include <cstring>
#include <mutex>
#include <new>
#include <string>
#include <utility>

#include "OsFile.h"
#include "OsFilePosixPaths.h"
#include "OsFilePosixShare.h"
#include "OsFilePosixShared.h"

namespace os {

using namespace posix;

namespace {

// strerror_r comes in two shapes (GNU returns the text, XSI fills the buffer
// and returns 0); these overloads take whichever the C library provides.
[[maybe_unused]] const char* ErrorTextOf(int result, const char* buffer) {
    return result == 0 ? buffer : nullptr;
}
[[maybe_unused]] const char* ErrorTextOf(const char* result, const char* /*buffer*/) {
    return result;
}

// The C library's text for a code, or nullptr where it reports it has none.
const char* CLibraryText(int code, char (&buffer)[256]) {
    buffer[0] = '\0';
    return ErrorTextOf(strerror_r(code, buffer, sizeof buffer), buffer);
}

// Whether a text is the C library's stand-in for a code it has no text for.
// Every library makes one up, each in its own words (glibc "Unknown error
// N", musl "No error information", macOS and the BSDs "Unknown error: N"),
// so rather than any wording, the text is compared with the library's own
// stand-in for a code that no system has, with that code's number, where
// the stand-in shows it, replaced by this code's.
bool IsStandIn(int code, const std::string& text) {
    constexpr int kNoSystemsCode = INT_MAX;
    char buffer[256];
    const char* standIn = CLibraryText(kNoSystemsCode, buffer);
    if (standIn == nullptr) {
        return false;  // the library reports unknown codes instead
    }
    std::string expected = standIn;
    const std::string number = std::to_string(kNoSystemsCode);
    const std::size_t at = expected.rfind(number);
    if (at != std::string::npos) {
        expected.replace(at, number.size(), std::to_string(code));
    }
    return text == expected;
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
bool SeekKept(int fd, std::int32_t offset, SeekOrigin origin, std::uint32_t* position, bool& kept) {
    Registry& registry = TheRegistry();
    std::lock_guard<std::mutex> guard(registry.lock);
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

// Grows a file from length to size bytes by writing the new bytes, which
// makes the file system find room for them now. A failure takes the file
// back to its old length.
bool GrowByWriting(int fd, std::uint64_t length, std::uint64_t size) {
    static const char zeros[16384] = {};
    std::uint64_t at = length;
    while (at < size) {
        const std::uint64_t chunk = size - at < sizeof zeros ? size - at : sizeof zeros;
        const ssize_t put =
            pwrite(fd, zeros, static_cast<std::size_t>(chunk), static_cast<off_t>(at));
        if (put < 0 && errno == EINTR) {
            continue;
        }
        if (put <= 0) {
            if (put == 0) {
                errno = ENOSPC;
            }
            ErrnoKeeper keep;
            if (ftruncate(fd, static_cast<off_t>(length)) != 0) {
                // The error that stopped the growth is the one to report.
            }
            return false;
        }
        at += static_cast<std::uint64_t>(put);
    }
    return true;
}

// Grows a file from length to size bytes with the blocks reserved, so that
// stores into a mapping of it can never fault for want of room. Where the
// system's reserving call is missing, or the file system does not support
// it (ZFS, some network file systems), the bytes are written instead.
bool Grow(int fd, std::uint64_t length, std::uint64_t size) {
#if QUORVEX_USE_POSIX_FALLOCATE
    const int rc = posix_fallocate(fd, 0, static_cast<off_t>(size));
    if (rc == 0) {
        return true;
    }
    if (rc != EOPNOTSUPP && rc != EINVAL) {
        return Fail(rc);
    }
#elif QUORVEX_USE_F_PREALLOCATE
    // macOS: reserve the blocks past the end, then move the end.
    fstore_t store{};
    store.fst_flags = F_ALLOCATECONTIG | F_ALLOCATEALL;
    store.fst_posmode = F_PEOFPOSMODE;
    store.fst_offset = 0;
    store.fst_length = static_cast<off_t>(size - length);
    bool reserved = fcntl(fd, F_PREALLOCATE, &store) == 0;
    if (!reserved) {
        store.fst_flags = F_ALLOCATEALL;  // not in one piece, then
        reserved = fcntl(fd, F_PREALLOCATE, &store) == 0;
    }
    if (reserved) {
        return ftruncate(fd, static_cast<off_t>(size)) == 0;
    }
    if (errno != ENOTSUP && errno != EINVAL) {
        return false;
    }
#endif
    return GrowByWriting(fd, length, size);
}

// A second descriptor of the same open file, at the lowest free number,
// closed on exec unless inheritable. Under Emscripten's NODERAWFS (the node
// build) fcntl(F_DUPFD_CLOEXEC, 0) hands back descriptor 0 itself, over
// standard input, so there the copy is made with dup, which gives the
// lowest free number; nothing is ever executed there, so close-on-exec
// means nothing.
int CopyDescriptor(int fd, bool inheritable) {
#ifdef __EMSCRIPTEN__
    static_cast<void>(inheritable);
    return dup(fd);
#else
    return fcntl(fd, inheritable ? F_DUPFD : F_DUPFD_CLOEXEC, 0);
#endif
}

}  // namespace

// ---- Errors -----------------------------------------------------------------

std::uint32_t LastError() { return static_cast<std::uint32_t>(errno); }

bool DescribeError(std::uint32_t code, std::string& description) {
    if (code > static_cast<std::uint32_t>(INT_MAX)) {
        return false;
    }
    const int saved = errno;
    char buffer[256];
    const char* text = CLibraryText(static_cast<int>(code), buffer);
    std::string found = text != nullptr ? text : "";
    const bool known = !found.empty() && !IsStandIn(static_cast<int>(code), found);
    errno = saved;
    if (!known) {
        return false;
    }
    description = std::move(found);
    return true;
}

// ---- Files: open, close, duplicate, read, write, flush ----------------------

FileHandle OpenFile(const char* name, const OpenRequest& request) {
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
    std::unique_lock<std::mutex> held(registry.lock);
    // From here on the descriptor is the layer's: a failure releases it
    // through the table, so that its close cannot drop another open's locks.
    TrackLocked(registry, fd, key, access, nullptr, keepsPosition);
    const auto fail = [&registry, fd]() {
        ErrnoKeeper keep;
        ReleaseLocked(registry, fd);
        return kInvalidFileHandle;
    };
    if (S_ISDIR(info.st_mode)) {
        errno = EISDIR;
        return fail();
    }
    if (!keepsPosition) {
        // Back to blocking reads and writes, now that the open is done.
        const int status = fcntl(fd, F_GETFL);
        if (status < 0 || fcntl(fd, F_SETFL, status & ~O_NONBLOCK) != 0) {
            return fail();
        }
    }
    if (request.read || request.write) {
        // An open without access takes no part in sharing.
        Claim wanted{request.read, request.write, request.shareRead, request.shareWrite, 0,
                     false,        false};
        wanted.changes = request.write || request.disposition == Disposition::CreateAlways;
        if (!ClaimLocked(held, registry, fd, key, wanted)) {
            return fail();
        }
    }
    if (request.disposition == Disposition::CreateAlways && S_ISREG(info.st_mode) &&
        !TruncateForCreateLocked(registry, fd, path, full, key, access)) {
        return fail();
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

bool DuplicateFile(FileHandle file, FileHandle* duplicate) {
    int fd = -1;
    if (!ToFd(file, fd)) {
        return false;
    }
    Registry& registry = TheRegistry();
    std::lock_guard<std::mutex> guard(registry.lock);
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
    const off_t before = lseek(fd, 0, SEEK_CUR);
    if (before < 0) {
        return false;
    }
    const off_t after = lseek(fd, static_cast<off_t>(offset), whence);
    if (after < 0) {
        return false;
    }
    if (after > static_cast<off_t>(0xFFFFFFFFu)) {
        lseek(fd, before, SEEK_SET);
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

bool LockRange(FileHandle file, std::uint32_t offset, std::uint32_t count) {
    int fd = -1;
    if (!ToFd(file, fd)) {
        return false;
    }
    if (count == 0) {
        return true;  // an empty range holds nothing (l_len 0 would mean "to the end")
    }
    Registry& registry = TheRegistry();
    std::lock_guard<std::mutex> guard(registry.lock);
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

bool UnlockRange(FileHandle file, std::uint32_t offset, std::uint32_t count) {
    int fd = -1;
    if (!ToFd(file, fd)) {
        return false;
    }
    if (count == 0) {
        return true;
    }
    Registry& registry = TheRegistry();
    std::lock_guard<std::mutex> guard(registry.lock);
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

// ---- Mappings, with the growth of a file, and views -------------------------

MappingHandle CreateMapping(FileHandle file, Protection protection, std::uint64_t maximumSize,
                            bool inheritable, const char* name) {
    int fd = -1;
    if (!ToFd(file, fd)) {
        return kNullMapping;
    }
    if (name != nullptr) {
        return Fail(ENOTSUP, kNullMapping);  // POSIX has no named mapping objects to share
    }
    Access access = Access::None;
    if (!GetAccess(fd, access)) {
        return kNullMapping;
    }
    bool allowed = false;
    switch (protection) {
        case Protection::ReadOnly:
            allowed = CanRead(access);
            break;
        case Protection::ReadWrite:
            allowed = access == Access::ReadWrite;
            break;
        default:  // copy-on-write and the rest have no counterpart here
            return Fail(EINVAL, kNullMapping);
    }
    if (!allowed) {
        return Fail(EACCES, kNullMapping);
    }
    struct stat info {};
    if (fstat(fd, &info) != 0) {
        return kNullMapping;
    }
    if (!S_ISREG(info.st_mode)) {
        return Fail(ENODEV, kNullMapping);  // only regular files can be mapped
    }
    const auto length = static_cast<std::uint64_t>(info.st_size);
    std::uint64_t size = maximumSize;
    if (size == 0) {
        if (length == 0) {
            return Fail(EINVAL, kNullMapping);  // an empty file has nothing to map
        }
        size = length;
    } else if (size > length) {
        if (protection != Protection::ReadWrite) {
            return Fail(EACCES, kNullMapping);  // only a writable mapping may grow its file
        }
        if (size > static_cast<std::uint64_t>(INT64_MAX)) {
            return Fail(EFBIG, kNullMapping);
        }
        if (!Grow(fd, length, size)) {
            return kNullMapping;
        }
    }
    Registry& registry = TheRegistry();
    std::lock_guard<std::mutex> guard(registry.lock);
    const int own = CopyDescriptor(fd, inheritable);
    if (own < 0) {
        return kNullMapping;
    }
    // The mapping's descriptor is one more of the file's open: with classic
    // locks its close must not drop the file's markers either.
    const auto found = registry.descriptors.find(fd);
    if (found != registry.descriptors.end()) {
        TrackLocked(registry, own, found->second.key, found->second.access, found->second.claim,
                    false);
    }
    auto* record = new (std::nothrow) MappingRecord{own, size, protection, 0};
    if (record == nullptr) {
        ReleaseLocked(registry, own);
        return Fail(ENOMEM, kNullMapping);
    }
    registry.mappings.insert(record);
    return reinterpret_cast<MappingHandle>(record);
}

bool CloseMapping(MappingHandle mapping) {
    // A test may make this close fail (SeamPoint::CloseMapping); the hook is
    // asked before the lock is taken (rule 4).
    const int injected = AtSeam(SeamPoint::CloseMapping);
    Registry& registry = TheRegistry();
    std::lock_guard<std::mutex> guard(registry.lock);
    auto found = registry.mappings.find(reinterpret_cast<MappingRecord*>(mapping));
    if (found == registry.mappings.end()) {
        return Fail(EBADF);
    }
    MappingRecord* record = *found;
    if (record->fd >= 0) {
        bool released = ReleaseLocked(registry, record->fd);
        if (released && injected != 0) {
            released = Fail(injected);
        }
        if (!released) {
            // A close that fails has let the descriptor go all the same (Linux
            // and the BSDs always do), so it is never closed again; the record
            // stays, with the failure, for the caller's retry (the object
            // keeps its handle, and its destructor tries once more).
            record->fd = -1;
            record->closeError = errno;
            return false;
        }
    } else {
        // The retry of a failed close: nothing is left to close, and the
        // retry reports the failure the close met, once more.
        errno = record->closeError;
    }
    const bool closed = record->closeError == 0;
    registry.mappings.erase(found);
    {
        ErrnoKeeper keep;
        delete record;
    }
    return closed;
}

void* MapView(MappingHandle mapping, ViewAccess access, std::uint64_t offset, std::uint32_t size) {
    Registry& registry = TheRegistry();
    std::lock_guard<std::mutex> guard(registry.lock);
    auto found = registry.mappings.find(reinterpret_cast<MappingRecord*>(mapping));
    if (found == registry.mappings.end()) {
        return Fail<void*>(EBADF, nullptr);
    }
    const MappingRecord& record = **found;

    if (access != ViewAccess::Read && access != ViewAccess::ReadWrite) {
        return Fail<void*>(EINVAL, nullptr);
    }
    const bool write = access == ViewAccess::ReadWrite;
    if (write && record.protection != Protection::ReadWrite) {
        return Fail<void*>(EACCES, nullptr);  // a writable view needs a writable mapping
    }
    const long page = sysconf(_SC_PAGESIZE);
    if (page <= 0 || offset % static_cast<std::uint64_t>(page) != 0 || offset >= record.size) {
        return Fail<void*>(EINVAL, nullptr);
    }
    const std::uint64_t length = size == 0 ? record.size - offset : size;
    if (length > record.size - offset || length > static_cast<std::uint64_t>(SIZE_MAX)) {
        return Fail<void*>(EINVAL, nullptr);
    }
    // Always shared: the stores of a writable view reach the file.
    const int prot = PROT_READ | (write ? PROT_WRITE : 0);
    void* base = mmap(nullptr, static_cast<std::size_t>(length), prot, MAP_SHARED, record.fd,
                      static_cast<off_t>(offset));
    if (base == MAP_FAILED) {
        return nullptr;
    }
    registry.views[base] = static_cast<std::size_t>(length);
    return base;
}

bool UnmapView(void* base) {
    Registry& registry = TheRegistry();
    std::lock_guard<std::mutex> guard(registry.lock);
    auto found = registry.views.find(base);
    if (found == registry.views.end()) {
        return Fail(EINVAL);
    }
    if (munmap(found->first, found->second) != 0) {
        return false;
    }
    registry.views.erase(found);
    return true;
}

}  // namespace os
