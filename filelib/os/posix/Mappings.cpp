// The POSIX backend's mappings and views: CreateMappingA's and
// MapViewOfFile's effects over mmap, and the length a view really holds.
//
// - A read-write mapping larger than the file grows it with the blocks
//   reserved (posix_fallocate; F_PREALLOCATE on macOS; elsewhere by writing
//   the new bytes), so that a full disk is an error here, at creation, never
//   a SIGBUS when the picture is drawn into the view.
// - Mapping and view handles are records in the registry, so that a stale or
//   foreign handle is an error rather than a wild pointer, and an unmap and
//   ViewSize know a view's length.
// - A mapping holds a descriptor of its own, a copy of the file's, so that it
//   outlives a closed file as on Windows.
// - A block device maps for reading at the length a seek to its end finds,
//   the same length cFile::GetLength and a stamp give.

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <new>

#include "Backend.h"
#include "OsFile.h"

namespace os {

using namespace posix;

namespace {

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

}  // namespace

MappingHandle CreateMapping(FileHandle file, Protection protection, std::uint64_t maximumSize,
                            bool inheritable, const char* name) QUORVEX_EXCLUDES(Registry::lock) {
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
    // Regular files can be mapped, and a block device for reading (a dump
    // on a loop device), at its length as the system reports it; a device
    // is never written through a mapping.
    const bool device = S_ISBLK(info.st_mode) && protection == Protection::ReadOnly;
    if (!S_ISREG(info.st_mode) && !device) {
        return Fail(ENODEV, kNullMapping);
    }
    const std::uint64_t length = LengthOf(fd, info);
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
    MutexLock guard(Registry::lock);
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

bool CloseMapping(MappingHandle mapping) QUORVEX_EXCLUDES(Registry::lock) {
    // A test may make this close fail (SeamPoint::CloseMapping); the hook is
    // asked before the lock is taken (rule 4).
    const int injected = AtSeam(SeamPoint::CloseMapping);
    Registry& registry = TheRegistry();
    MutexLock guard(Registry::lock);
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

void* MapView(MappingHandle mapping, ViewAccess access, std::uint64_t offset, std::uint32_t size)
    QUORVEX_EXCLUDES(Registry::lock) {
    Registry& registry = TheRegistry();
    MutexLock guard(Registry::lock);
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

bool UnmapView(void* base) QUORVEX_EXCLUDES(Registry::lock) {
    Registry& registry = TheRegistry();
    MutexLock guard(Registry::lock);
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

bool ViewSize(const void* base, std::uint64_t* size) QUORVEX_EXCLUDES(Registry::lock) {
    Registry& registry = TheRegistry();
    MutexLock guard(Registry::lock);
    auto found = registry.views.find(const_cast<void*>(base));
    if (found == registry.views.end()) {
        return Fail(EINVAL);
    }
    *size = found->second;
    return true;
}

}  // namespace os
