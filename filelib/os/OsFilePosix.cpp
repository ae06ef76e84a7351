// The POSIX backend of the file library's platform layer.
//
// Each function gives the effect of the Win32 call it stands for over POSIX
// files and mappings. The traps worth knowing:
//
// - Share modes. Windows refuses an open whose access an existing open of the
//   same file does not share, or whose share mode does not allow an existing
//   open's access. POSIX has no such thing, so every open with read or write
//   access records what it holds and what it denies as open-file-description
//   (OFD) locks on marker bytes far beyond any 32-bit file offset, then checks
//   for conflicting markers of other opens. OFD locks belong to the open file
//   description, not the process: two opens in this process conflict with
//   each other exactly as two processes do, a duplicated descriptor shares its
//   original's markers, and closing some other descriptor of the same file
//   (which drops classic POSIX locks) leaves them alone. The locks live on the
//   inode, so hard links and symbolic links name the same file.
// - Create-always must never truncate before the share check: the file is
//   opened without O_TRUNC, checked, and only then truncated, so that naming
//   an open input as the output leaves the input intact.
// - Opening a directory "succeeds" for reading on POSIX; Windows refuses it,
//   and so does this layer (EISDIR). A FIFO would block the open until a writer
//   comes, so files are opened non-blocking and switched back afterwards.
// - Positions are 32-bit, as SetFilePointer without a high part gives them: a
//   seek whose result does not fit fails with EOVERFLOW and leaves the
//   position where it was.
// - A read-write mapping larger than the file grows it with posix_fallocate,
//   which reserves the blocks: a full disk is an error here, at creation,
//   never a SIGBUS when the picture is drawn into the view.
// - errno is the last error code; cleanup on a failure path keeps it.

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstring>
#include <map>
#include <mutex>
#include <new>
#include <set>
#include <vector>

#include "OsFile.h"

#ifndef F_OFD_SETLK
#error "share modes need open-file-description locks (F_OFD_SETLK, Linux 3.15 or later)"
#endif

namespace os {
namespace {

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
bool ToFd(FileHandle file, int& fd) {
    if (file < 0 || file > INT_MAX) {
        return Fail(EBADF);
    }
    fd = static_cast<int>(file);
    return true;
}

// ---- Share modes ---------------------------------------------------------

// The four marker categories. Each is a run of slot bytes: an open marks a
// category by locking one byte of its run, a read lock where it can (readers
// share slot 0) and otherwise a write lock on a free slot; a conflict check
// asks whether any other open holds a lock anywhere in the run.
enum Marker { kHoldsRead = 0, kHoldsWrite = 1, kDeniesRead = 2, kDeniesWrite = 3 };
constexpr off_t kMarkerBase = static_cast<off_t>(0x7FFF000000000000LL);
constexpr off_t kMarkerSlots = 4096;

off_t MarkerStart(Marker marker) { return kMarkerBase + marker * kMarkerSlots; }

// Locks one slot of the marker's run; false with errno on failure.
bool TakeMarker(int fd, bool readable, Marker marker) {
    struct flock lock {};
    lock.l_type = readable ? F_RDLCK : F_WRLCK;
    lock.l_whence = SEEK_SET;
    lock.l_len = 1;
    for (off_t slot = 0; slot < kMarkerSlots; ++slot) {
        lock.l_start = MarkerStart(marker) + slot;
        if (fcntl(fd, F_OFD_SETLK, &lock) == 0) {
            return true;
        }
        if (errno != EAGAIN && errno != EACCES) {
            return false;
        }
    }
    return Fail(EBUSY);
}

enum class Probe { Free, Held, Failed };

// Whether another open description holds the marker; Failed (errno set) when
// the check itself failed.
Probe OtherHolds(int fd, Marker marker) {
    struct flock probe {};
    probe.l_type = F_WRLCK;
    probe.l_whence = SEEK_SET;
    probe.l_start = MarkerStart(marker);
    probe.l_len = kMarkerSlots;
    if (fcntl(fd, F_OFD_GETLK, &probe) != 0) {
        return Probe::Failed;
    }
    return probe.l_type != F_UNLCK ? Probe::Held : Probe::Free;
}

// Records this open's access and share mode, then refuses it (EBUSY) when it
// conflicts with another open of the same file. Taking the markers before
// checking means that of two racing opens at least one sees the other.
bool ApplyShareMode(int fd, const OpenRequest& request) {
    if (!request.read && !request.write) {
        return true;  // an open without access takes no part in sharing
    }
    const bool readable = request.read;
    if ((request.read && !TakeMarker(fd, readable, kHoldsRead)) ||
        (request.write && !TakeMarker(fd, readable, kHoldsWrite)) ||
        (!request.shareRead && !TakeMarker(fd, readable, kDeniesRead)) ||
        (!request.shareWrite && !TakeMarker(fd, readable, kDeniesWrite))) {
        return false;
    }
    // Each check that this open's access and share call for.
    const struct {
        bool wanted;
        Marker marker;
    } checks[] = {
        {request.read, kDeniesRead},
        {request.write, kDeniesWrite},
        {!request.shareRead, kHoldsRead},
        {!request.shareWrite, kHoldsWrite},
    };
    for (const auto& check : checks) {
        if (!check.wanted) {
            continue;
        }
        switch (OtherHolds(fd, check.marker)) {
            case Probe::Free:
                break;
            case Probe::Held:
                return Fail(EBUSY);
            case Probe::Failed:
                return false;
        }
    }
    return true;
}

// ---- Mappings and views --------------------------------------------------

// What a mapping handle points at: a descriptor of its own (a duplicate of
// the file's, so the mapping outlives a closed file as on Windows), the size
// it covers and its protection.
struct MappingRecord {
    int fd;
    std::uint64_t size;
    Protection protection;
};

// Live mappings and views, so that a stale or foreign handle is an error
// rather than a wild pointer, and so that an unmap knows the view's length.
struct Registry {
    std::mutex lock;
    std::set<MappingRecord*> mappings;
    std::map<void*, std::size_t> views;
};

Registry& TheRegistry() {
    static Registry* registry = new Registry;  // never destroyed: usable until exit
    return *registry;
}

// The access a descriptor was opened with.
enum class Access { None, Read, Write, ReadWrite };

// False (errno set) when the descriptor's flags cannot be read.
bool GetAccess(int fd, Access& access) {
    const int flags = fcntl(fd, F_GETFL);
    if (flags < 0) {
        return false;
    }
#ifdef O_PATH
    if ((flags & O_PATH) != 0) {
        access = Access::None;  // a descriptor without read or write access
        return true;
    }
#endif
    switch (flags & O_ACCMODE) {
        case O_RDONLY:
            access = Access::Read;
            break;
        case O_WRONLY:
            access = Access::Write;
            break;
        default:
            access = Access::ReadWrite;
            break;
    }
    return true;
}

}  // namespace

std::uint32_t LastError() { return static_cast<std::uint32_t>(errno); }

namespace {
// strerror_r comes in two shapes (GNU returns the text, XSI fills the buffer
// and returns 0); these overloads take whichever the C library provides.
[[maybe_unused]] const char* ErrorTextOf(int result, const char* buffer) {
    return result == 0 ? buffer : nullptr;
}
[[maybe_unused]] const char* ErrorTextOf(const char* result, const char* /*buffer*/) {
    return result;
}
}  // namespace

bool DescribeError(std::uint32_t code, std::string& description) {
    if (code > static_cast<std::uint32_t>(INT_MAX)) {
        return false;
    }
    char buffer[256] = {};
    const int saved = errno;
    const char* text =
        ErrorTextOf(strerror_r(static_cast<int>(code), buffer, sizeof buffer), buffer);
    errno = saved;
    // The C library makes up "Unknown error N" for codes it has no text for.
    if (text == nullptr || *text == '\0' || std::strncmp(text, "Unknown error", 13) == 0) {
        return false;
    }
    description = text;
    return true;
}

FileHandle OpenFile(const char* name, const OpenRequest& request) {
    int flags = O_NONBLOCK | O_NOCTTY;
    if (!request.inheritable) {
        flags |= O_CLOEXEC;
    }
    const bool creates = request.disposition != Disposition::OpenExisting;
    int fd = -1;
    if (request.read || request.write) {
        flags |= request.read && request.write ? O_RDWR : (request.write ? O_WRONLY : O_RDONLY);
        if (creates) {
            flags |= O_CREAT;  // never O_TRUNC: truncation waits for the share check
        }
        fd = open(name, flags, 0666);
    } else {
        // No access: the file can be opened and measured, not read or written.
        if (creates) {
            const int made = open(name, O_RDONLY | O_CREAT | O_CLOEXEC | O_NONBLOCK, 0666);
            if (made < 0) {
                return kInvalidFileHandle;
            }
            close(made);
        }
#ifdef O_PATH
        fd = open(name, O_PATH | (request.inheritable ? 0 : O_CLOEXEC));
#else
        fd = open(name, O_RDONLY | flags);
#endif
    }
    if (fd < 0) {
        return kInvalidFileHandle;
    }

    struct stat info {};
    bool ok = fstat(fd, &info) == 0;
    if (ok && S_ISDIR(info.st_mode)) {
        ok = Fail(EISDIR);
    }
    if (ok && (request.read || request.write)) {
        // Back to blocking reads and writes, now that the open is done.
        const int status = fcntl(fd, F_GETFL);
        ok = status >= 0 && fcntl(fd, F_SETFL, status & ~O_NONBLOCK) == 0 &&
             ApplyShareMode(fd, request);
    }
    if (ok && request.disposition == Disposition::CreateAlways && request.write &&
        S_ISREG(info.st_mode)) {
        ok = ftruncate(fd, 0) == 0;
    }
    if (!ok) {
        ErrnoKeeper keep;
        close(fd);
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
    return close(fd) == 0 || errno == EINTR;
}

bool DuplicateFile(FileHandle file, FileHandle* duplicate) {
    int fd = -1;
    if (!ToFd(file, fd)) {
        return false;
    }
    const int copy = fcntl(fd, F_DUPFD_CLOEXEC, 0);
    if (copy < 0) {
        return false;
    }
    *duplicate = copy;
    return true;
}

bool ReadFile(FileHandle file, void* buffer, std::uint32_t count, std::uint32_t* done) {
    *done = 0;
    int fd = -1;
    if (!ToFd(file, fd)) {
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
    if (!ToFd(file, fd)) {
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

bool SeekFile(FileHandle file, std::int32_t offset, SeekOrigin origin, std::uint32_t* position) {
    int fd = -1;
    if (!ToFd(file, fd)) {
        return false;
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
    if (!ToFd(file, fd)) {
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
    Access access = Access::None;
    if (!GetAccess(fd, access)) {
        return false;
    }
    if (access == Access::None) {
        return Fail(EBADF);  // a lock needs read or write access
    }
    struct flock lock {};
    lock.l_whence = SEEK_SET;
    lock.l_start = offset;
    lock.l_len = count;
    if (access != Access::Read) {
        lock.l_type = F_WRLCK;
        return fcntl(fd, F_OFD_SETLK, &lock) == 0;
    }
    // A read-only descriptor can only take a shared lock; it is exclusive
    // as long as no other open holds any lock on the range.
    struct flock probe = lock;
    probe.l_type = F_WRLCK;
    if (fcntl(fd, F_OFD_GETLK, &probe) != 0) {
        return false;
    }
    if (probe.l_type != F_UNLCK) {
        return Fail(EAGAIN);
    }
    lock.l_type = F_RDLCK;
    return fcntl(fd, F_OFD_SETLK, &lock) == 0;
}

bool UnlockRange(FileHandle file, std::uint32_t offset, std::uint32_t count) {
    int fd = -1;
    if (!ToFd(file, fd)) {
        return false;
    }
    if (count == 0) {
        return true;
    }
    struct flock lock {};
    lock.l_type = F_UNLCK;
    lock.l_whence = SEEK_SET;
    lock.l_start = offset;
    lock.l_len = count;
    return fcntl(fd, F_OFD_SETLK, &lock) == 0;
}

bool FullPath(std::string& out, const char* name) {
    if (name == nullptr || *name == '\0') {
        out = name != nullptr ? name : "";
        return Fail(ENOENT);
    }
    std::string path;
    if (name[0] != '/') {
        std::vector<char> cwd(256);
        while (getcwd(cwd.data(), cwd.size()) == nullptr) {
            if (errno != ERANGE) {
                out = name;
                return false;
            }
            cwd.resize(cwd.size() * 2);
        }
        path = cwd.data();
        path += '/';
    }
    path += name;

    // Lexical normalisation: no symbolic link is followed and nothing needs
    // to exist, as with GetFullPathNameA. ".." at the root stays at the root.
    std::vector<std::string> parts;
    std::size_t start = 0;
    while (start <= path.size()) {
        std::size_t stop = path.find('/', start);
        if (stop == std::string::npos) {
            stop = path.size();
        }
        const std::string part = path.substr(start, stop - start);
        if (part == "..") {
            if (!parts.empty()) {
                parts.pop_back();
            }
        } else if (!part.empty() && part != ".") {
            parts.push_back(part);
        }
        start = stop + 1;
    }
    std::string full;
    for (const std::string& part : parts) {
        full += '/';
        full += part;
    }
    if (full.empty()) {
        full = "/";
    } else if (path.back() == '/') {
        full += '/';  // a trailing separator names a directory and stays
    }
    out = full;
    return true;
}

const char* FindFileName(const char* path) {
    // The last component; a trailing separator belongs to it ("/a/b/" gives
    // "b/"), as PathFindFileNameA has it.
    const char* result = path;
    for (const char* p = path; *p != '\0'; ++p) {
        if (*p == '/' && p[1] != '\0' && p[1] != '/') {
            result = p + 1;
        }
    }
    return result;
}

bool FileTitle(const char* path, std::string& title) {
    const char* name = FindFileName(path);
    if (*name == '\0' || name[std::strlen(name) - 1] == '/' || std::strcmp(name, ".") == 0 ||
        std::strcmp(name, "..") == 0) {
        return Fail(EINVAL);  // no file name to give a title to
    }
    title = name;
    return true;
}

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
            allowed = access == Access::Read || access == Access::ReadWrite;
            break;
        case Protection::ReadWrite:
            allowed = access == Access::ReadWrite;
            break;
        case Protection::Unknown:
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
        const int rc = posix_fallocate(fd, 0, static_cast<off_t>(size));
        if (rc != 0) {
            return Fail(rc, kNullMapping);
        }
    }
    const int own = fcntl(fd, inheritable ? F_DUPFD : F_DUPFD_CLOEXEC, 0);
    if (own < 0) {
        return kNullMapping;
    }
    auto* record = new (std::nothrow) MappingRecord{own, size, protection};
    if (record == nullptr) {
        close(own);
        return Fail(ENOMEM, kNullMapping);
    }
    Registry& registry = TheRegistry();
    std::lock_guard<std::mutex> guard(registry.lock);
    registry.mappings.insert(record);
    return reinterpret_cast<MappingHandle>(record);
}

bool CloseMapping(MappingHandle mapping) {
    Registry& registry = TheRegistry();
    MappingRecord* record = nullptr;
    {
        std::lock_guard<std::mutex> guard(registry.lock);
        auto found = registry.mappings.find(reinterpret_cast<MappingRecord*>(mapping));
        if (found == registry.mappings.end()) {
            return Fail(EBADF);
        }
        record = *found;
        registry.mappings.erase(found);
    }
    const bool closed = close(record->fd) == 0 || errno == EINTR;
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

    if (access == ViewAccess::Unknown) {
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

// ==== Files changed by other programs =====================================
//
// Our share markers are advisory: a program that knows nothing of them (an
// emulator saving its snapshot again, an editor, cp) can still shrink,
// rewrite or truncate a file while a run has it mapped. The calls below let
// the cave job notice that: a stamp of the file taken twice, the length a
// view really holds, and a guard that turns the SIGBUS of a page that is no
// longer backed by the file into a result.
//
// The guard's rules, all of them for the signal handler's sake:
// - The handlers are installed for the guarded work only and the previous
//   ones put back afterwards, so faults anywhere else behave as before.
// - The handler touches only static state through volatile sig_atomic_t
//   flags and calls only async-signal-safe functions (sigaction, raise) or
//   siglongjmp, which leaves a synchronous fault's handler for the point
//   where sigsetjmp saved the state; the signal mask saved there is restored
//   with it, so the signal is not left blocked.
// - The jump lands in RunToEnd, whose frame and the work's frames hold
//   nothing with a destructor: the work is a plain noexcept function.
// - A signal that is not a fault on a guarded range (a fault elsewhere, or a
//   SIGBUS or SIGSEGV sent by kill) gets the disposition it had before: the
//   handler puts that back and returns, and the faulting instruction runs
//   again and faults again under it; a sent signal is sent again.

#include <setjmp.h>
#include <signal.h>

#include <atomic>
#include <csignal>

namespace os {
namespace {

#ifdef QUORVEX_TEST_SEAMS
SeamHook seamHook = nullptr;
#endif

// Calls the test build's hook; nothing in other builds.
void AtSeam([[maybe_unused]] SeamPoint point) {
#ifdef QUORVEX_TEST_SEAMS
    if (seamHook != nullptr) {
        ErrnoKeeper keep;
        seamHook(point);
    }
#endif
}

// The one guard that can be armed at a time. Static: the handler reads it.
struct Guard {
    sigjmp_buf resume;
    const GuardedRange* ranges;
    std::size_t count;
    struct sigaction previousBus;
    struct sigaction previousSegv;
};
Guard theGuard;
std::atomic<bool> guardTaken{false};        // claims theGuard for one RunGuarded
volatile std::sig_atomic_t armed = 0;       // 1 while a fault may jump back
volatile std::sig_atomic_t faultedAt = -1;  // the range that faulted, or -1

// The index of the guarded range holding address, or -1.
long RangeHolding(std::uintptr_t address) {
    for (std::size_t i = 0; i < theGuard.count; ++i) {
        const auto start = reinterpret_cast<std::uintptr_t>(theGuard.ranges[i].base);
        if (address >= start && address - start < theGuard.ranges[i].size) {
            return static_cast<long>(i);
        }
    }
    return -1;
}

void OnFault(int signal, siginfo_t* info, void* /*context*/) {
    // si_code > 0: raised by the kernel for this thread's own access.
    if (armed != 0 && info != nullptr && info->si_code > 0) {
        const long range = RangeHolding(reinterpret_cast<std::uintptr_t>(info->si_addr));
        if (range >= 0) {
            faultedAt = static_cast<std::sig_atomic_t>(range);
            armed = 0;
            siglongjmp(theGuard.resume, 1);
        }
    }
    sigaction(signal, signal == SIGBUS ? &theGuard.previousBus : &theGuard.previousSegv, nullptr);
    if (info == nullptr || info->si_code <= 0) {
        raise(signal);  // delivered under the old disposition once this returns
    }
}

// Runs the work to its end (true) or until a fault on a guarded range jumps
// back here (false). Nothing in this frame lives across the jump.
bool RunToEnd(GuardedWork work, void* context) {
    if (sigsetjmp(theGuard.resume, 1) != 0) {
        return false;
    }
    armed = 1;
    std::atomic_signal_fence(std::memory_order_seq_cst);
    work(context);
    std::atomic_signal_fence(std::memory_order_seq_cst);
    armed = 0;
    return true;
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
    stamp->device = static_cast<std::uint64_t>(info.st_dev);
    stamp->inode = static_cast<std::uint64_t>(info.st_ino);
    stamp->size = static_cast<std::uint64_t>(info.st_size);
    stamp->changeSeconds = static_cast<std::int64_t>(info.st_ctim.tv_sec);
    stamp->changeNanoseconds = static_cast<std::int64_t>(info.st_ctim.tv_nsec);
    stamp->modifySeconds = static_cast<std::int64_t>(info.st_mtim.tv_sec);
    stamp->modifyNanoseconds = static_cast<std::int64_t>(info.st_mtim.tv_nsec);
    AtSeam(SeamPoint::AfterStamp);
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

bool IsStandardOutput(const char* name) {
    ErrnoKeeper keep;
    struct stat output {};
    struct stat named {};
    // stat follows links, as the open of the name would: /dev/stdout and
    // /proc/self/fd/1 lead to whatever descriptor 1 is.
    return fstat(STDOUT_FILENO, &output) == 0 && stat(name, &named) == 0 &&
           output.st_dev == named.st_dev && output.st_ino == named.st_ino;
}

bool RunGuarded(const GuardedRange* ranges, std::size_t count, GuardedWork work, void* context,
                std::size_t* faulted) {
    *faulted = count;
    if (guardTaken.exchange(true)) {
        return Fail(EBUSY);
    }
    theGuard.ranges = ranges;
    theGuard.count = count;
    faultedAt = -1;

    struct sigaction action {};
    action.sa_sigaction = OnFault;
    action.sa_flags = SA_SIGINFO;
    sigemptyset(&action.sa_mask);
    if (sigaction(SIGBUS, &action, &theGuard.previousBus) != 0) {
        guardTaken = false;
        return false;
    }
    if (sigaction(SIGSEGV, &action, &theGuard.previousSegv) != 0) {
        ErrnoKeeper keep;
        sigaction(SIGBUS, &theGuard.previousBus, nullptr);
        guardTaken = false;
        return false;
    }
    AtSeam(SeamPoint::GuardArmed);

    if (!RunToEnd(work, context)) {
        *faulted = static_cast<std::size_t>(faultedAt);
    }

    const bool segvRestored = sigaction(SIGSEGV, &theGuard.previousSegv, nullptr) == 0;
    const bool busRestored = sigaction(SIGBUS, &theGuard.previousBus, nullptr) == 0;
    theGuard.ranges = nullptr;
    theGuard.count = 0;
    guardTaken = false;
    return segvRestored && busRestored;
}

#ifdef QUORVEX_TEST_SEAMS
void SetSeamHook(SeamHook hook) { seamHook = hook; }
#endif

}  // namespace os
