// The POSIX backend of the file library's platform layer.
//
// Each function gives the effect of the Win32 call it stands for over POSIX
// files and mappings. One source serves Linux, macOS and the BSDs; where a
// system lacks a call, a fallback gives the same effect. The build's
// feature checks choose (QUORVEX_USE_* below; each fallback can be forced on
// Linux, where the whole suite then runs over it). The traps worth knowing:
//
// - Share modes. Windows refuses an open whose access an existing open of the
//   same file does not share, or whose share mode does not allow an existing
//   open's access. POSIX has no such thing. Within this process, a table of
//   the process's opens of each file (keyed by device and inode, so hard
//   links and symbolic links name the same file) decides. Towards other
//   processes, every open with read or write access records what it holds
//   and what it denies as locks on marker bytes far beyond any 32-bit file
//   offset, and checks for conflicting markers of others:
//   * With open-file-description (OFD) locks (Linux) the markers belong to
//     the open, as share modes do on Windows.
//   * With classic fcntl locks (macOS, the BSDs) the markers belong to the
//     process, and the system drops *all* of the process's locks on a file
//     when *any* descriptor of that file is closed. Closing the output's
//     descriptor would silently drop the markers that protect the input (and
//     vice versa when they are the same file). So no descriptor of a file in
//     the table is closed while another descriptor of the same file is still
//     in use: it is kept open, unused, and closed with the last one. The
//     process's markers are the union of its opens' claims, updated as opens
//     come and go. A descriptor of the same file opened elsewhere in the
//     process, outside this layer, would still drop them when closed.
// - Atomic claims. Two processes that open the same file at the same moment
//   with modes that exclude each other must not both be refused: exactly one
//   goes through. Each open first places an "intent" marker, then looks for
//   others' intents (someone else is claiming right now: back off a random
//   moment and try again) and then for others' held markers (a real holder:
//   refuse). It takes its held markers before it drops its intent, so that
//   something of it is visible at every moment; with the checks in that
//   order, of two racing opens at most one passes and a refusal always names
//   a holder that passed its own checks.
// - Foreign locks. Other programs lock files for their own reasons (a
//   whole-file read lock of a reader, an editor's write lock). A lock that
//   blocks a probe is ours only if it is one byte inside a marker run; any
//   other lock is foreign and never refuses an open. What lies behind a
//   foreign lock that covers a marker run cannot be seen (a probe reports
//   one blocking lock); such a part is taken as free. A foreign write lock
//   over the markers keeps this open from placing its own: it goes ahead
//   without them (within the process the table still protects it).
// - Create-always must never truncate before the share check: the file is
//   opened without O_TRUNC, checked, and only then truncated (through a
//   second descriptor when the open itself has no write access), so that
//   naming an open input as the output leaves the input intact.
// - Windows makes a name absolute and removes "." and ".." lexically before
//   it opens it, so "lnk/../d.bin" is "d.bin" beside "lnk" even where "lnk"
//   is a symbolic link elsewhere. This layer opens that same normalised full
//   path (step by step from the root when it is longer than the system
//   allows in one call), so the path printed is the file opened.
// - Opening a directory "succeeds" for reading on POSIX; Windows refuses it,
//   and so does this layer (EISDIR). A FIFO would block the open until a writer
//   comes, so files are opened non-blocking and switched back afterwards.
// - An open with no access can still be measured and its position moved, as
//   on Windows, but not read, written or locked. It is opened for reading (or
//   writing, where reading is not allowed) and the layer refuses the access it
//   did not ask for; only where neither is allowed does it use O_PATH, whose
//   position the layer keeps itself.
// - Positions are 32-bit, as SetFilePointer without a high part gives them: a
//   seek whose result does not fit fails with EOVERFLOW and leaves the
//   position where it was.
// - A read-write mapping larger than the file grows it with the blocks
//   reserved (posix_fallocate; F_PREALLOCATE on macOS; elsewhere by writing
//   the new bytes), so that a full disk is an error here, at creation, never
//   a SIGBUS when the picture is drawn into the view.
// - errno is the last error code; cleanup on a failure path keeps it.

#include <fcntl.h>
#include <setjmp.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <climits>
#include <csignal>
#include <cstring>
#include <list>
#include <map>
#include <mutex>
#include <new>
#include <set>
#include <thread>
#include <vector>

#include "OsFile.h"

// The mechanisms, as the build's feature checks found them. Without the
// build's word, the headers decide.
#ifndef QUORVEX_USE_OFD_LOCKS
#ifdef F_OFD_SETLK
#define QUORVEX_USE_OFD_LOCKS 1
#else
#define QUORVEX_USE_OFD_LOCKS 0
#endif
#endif
#ifndef QUORVEX_USE_POSIX_FALLOCATE
#define QUORVEX_USE_POSIX_FALLOCATE 0
#endif
#ifndef QUORVEX_USE_F_PREALLOCATE
#ifdef F_PREALLOCATE
#define QUORVEX_USE_F_PREALLOCATE 1
#else
#define QUORVEX_USE_F_PREALLOCATE 0
#endif
#endif
// The nanosecond file times: st_ctim and st_mtim (POSIX 2008), or macOS's
// st_ctimespec and st_mtimespec.
#ifndef QUORVEX_STAT_TIMESPEC
#ifdef __APPLE__
#define QUORVEX_STAT_TIMESPEC 1
#else
#define QUORVEX_STAT_TIMESPEC 0
#endif
#endif
#if QUORVEX_STAT_TIMESPEC
#define QUORVEX_CHANGE_TIME st_ctimespec
#define QUORVEX_MODIFY_TIME st_mtimespec
#else
#define QUORVEX_CHANGE_TIME st_ctim
#define QUORVEX_MODIFY_TIME st_mtim
#endif
#ifndef QUORVEX_USE_O_PATH
#ifdef O_PATH
#define QUORVEX_USE_O_PATH 1
#else
#define QUORVEX_USE_O_PATH 0
#endif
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

#if QUORVEX_USE_OFD_LOCKS
constexpr bool kClassicLocks = false;
constexpr int kSetLock = F_OFD_SETLK;
constexpr int kGetLock = F_OFD_GETLK;
#else
constexpr bool kClassicLocks = true;
constexpr int kSetLock = F_SETLK;
constexpr int kGetLock = F_GETLK;
#endif

// A lock record for a byte range from the start of the file. Every field
// that is not set stays zero, as open-file-description locks require of
// l_pid.
struct flock LockOf(short type, off_t start, off_t length) {
    struct flock lock {};
    lock.l_type = type;
    lock.l_whence = SEEK_SET;
    lock.l_start = start;
    lock.l_len = length;
    return lock;
}

// ---- The process's files, opens and descriptors ---------------------------

// The access a descriptor stands for.
enum class Access { None, Read, Write, ReadWrite };

bool CanRead(Access access) { return access == Access::Read || access == Access::ReadWrite; }
bool CanWrite(Access access) { return access == Access::Write || access == Access::ReadWrite; }

// A file, by device and inode.
struct FileKey {
    dev_t device;
    ino_t inode;
    bool operator<(const FileKey& other) const {
        return device != other.device ? device < other.device : inode < other.inode;
    }
};

// One open of a file with read or write access: what it holds and what it
// lets others do. Its duplicates and its mappings' descriptors are the same
// open, as on Windows.
struct Claim {
    bool read;
    bool write;
    bool shareRead;
    bool shareWrite;
    int descriptors;  // this process's descriptors that stand for the open
};

// A byte range locked through an open (LockFile).
struct RangeLock {
    const Claim* claim;
    std::uint32_t offset;
    std::uint32_t count;
};

// What the process has of one file.
struct FileState {
    std::list<Claim> claims;
    std::vector<RangeLock> ranges;
    std::vector<int> deferred;  // classic locks: descriptors whose close waits
    int live = 0;               // descriptors of the file in use
};

// One descriptor this layer made.
struct Descriptor {
    FileKey key;
    Access access;
    Claim* claim;        // null for a descriptor that takes no part in sharing
    bool keepsPosition;  // O_PATH: the position is kept here
    std::uint32_t position;
};

// What a mapping handle points at: a descriptor of its own (a duplicate of
// the file's, so the mapping outlives a closed file as on Windows), the size
// it covers and its protection.
struct MappingRecord {
    int fd;
    std::uint64_t size;
    Protection protection;
};

// Everything the layer keeps, behind one lock. Stale or foreign mapping and
// view handles are errors rather than wild pointers, and an unmap knows the
// view's length.
struct Registry {
    std::mutex lock;
    std::map<FileKey, FileState> files;
    std::map<int, Descriptor> descriptors;
    std::set<MappingRecord*> mappings;
    std::map<void*, std::size_t> views;
};

Registry& TheRegistry() {
    static Registry* registry = new Registry;  // never destroyed: usable until exit
    return *registry;
}

// The access of a descriptor from outside the layer (an attached handle).
bool SystemAccess(int fd, Access& access) {
    const int flags = fcntl(fd, F_GETFL);
    if (flags < 0) {
        return false;
    }
#ifdef O_PATH
    if ((flags & O_PATH) != 0) {
        access = Access::None;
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

// The access a descriptor stands for; the caller holds the registry's lock.
bool GetAccessLocked(Registry& registry, int fd, Access& access) {
    const auto found = registry.descriptors.find(fd);
    if (found != registry.descriptors.end()) {
        access = found->second.access;
        return true;
    }
    return SystemAccess(fd, access);
}

bool GetAccess(int fd, Access& access) {
    Registry& registry = TheRegistry();
    std::lock_guard<std::mutex> guard(registry.lock);
    return GetAccessLocked(registry, fd, access);
}

// Refuses (EBADF) a descriptor that lacks the access an operation needs.
bool Allows(int fd, bool read, bool write) {
    Access access = Access::None;
    if (!GetAccess(fd, access)) {
        return false;
    }
    if ((read && !CanRead(access)) || (write && !CanWrite(access))) {
        return Fail(EBADF);
    }
    return true;
}

void Track(Registry& registry, int fd, const FileKey& key, Access access, Claim* claim,
           bool keepsPosition) {
    registry.descriptors[fd] = Descriptor{key, access, claim, keepsPosition, 0};
    ++registry.files[key].live;
    if (claim != nullptr) {
        ++claim->descriptors;
    }
}

// ---- Share-mode markers ----------------------------------------------------

// The marker categories, each a run of slot bytes: an open marks a category
// by locking one byte of its run, a read lock where it can (readers share
// slot 0) and otherwise a write lock on a free slot; a check asks whether
// any other open holds a lock anywhere in the run. One more run, after the
// four, holds the intent markers: an open is making its claim right now.
enum Marker { kHoldsRead = 0, kHoldsWrite = 1, kDeniesRead = 2, kDeniesWrite = 3 };
constexpr int kMarkerCount = 4;
constexpr off_t kMarkerBase = static_cast<off_t>(0x7FFF000000000000LL);
constexpr off_t kMarkerSlots = 4096;
constexpr off_t kIntentRun = kMarkerBase + kMarkerCount * kMarkerSlots;

off_t RunStart(Marker marker) { return kMarkerBase + marker * kMarkerSlots; }

// The categories an open marks, and the categories of others it checks.
bool Marks(const Claim& claim, Marker marker) {
    switch (marker) {
        case kHoldsRead:
            return claim.read;
        case kHoldsWrite:
            return claim.write;
        case kDeniesRead:
            return !claim.shareRead;
        case kDeniesWrite:
            return !claim.shareWrite;
    }
    return false;
}

// The category of others' markers that conflicts with one of this open's.
Marker Opposite(Marker marker) {
    switch (marker) {
        case kHoldsRead:
            return kDeniesRead;
        case kHoldsWrite:
            return kDeniesWrite;
        case kDeniesRead:
            return kHoldsRead;
        case kDeniesWrite:
            return kHoldsWrite;
    }
    return marker;
}

// True when a lock that a probe reported is one of the markers: exactly one
// byte inside the run.
bool IsMarker(const struct flock& lock, off_t runStart) {
    return lock.l_len == 1 && lock.l_start >= runStart && lock.l_start < runStart + kMarkerSlots;
}

enum class Placed { Taken, Blocked, Failed };

// Locks one slot of a run. Blocked when a foreign lock keeps every slot.
Placed TakeSlot(int fd, bool readable, off_t runStart) {
    struct flock lock = LockOf(readable ? F_RDLCK : F_WRLCK, runStart, 1);
    for (off_t slot = 0; slot < kMarkerSlots; ++slot) {
        lock.l_start = runStart + slot;
        if (fcntl(fd, kSetLock, &lock) == 0) {
            return Placed::Taken;
        }
        if (errno != EAGAIN && errno != EACCES) {
            return Placed::Failed;
        }
        // Another open's marker takes the slot (try the next), or a foreign
        // lock covers it (and, reaching this far, the rest of the run).
        struct flock blocker = lock;
        if (fcntl(fd, kGetLock, &blocker) != 0) {
            return Placed::Failed;
        }
        if (blocker.l_type != F_UNLCK && !IsMarker(blocker, runStart)) {
            return Placed::Blocked;
        }
    }
    errno = EBUSY;
    return Placed::Failed;
}

bool DropRun(int fd, off_t runStart) {
    struct flock lock = LockOf(F_UNLCK, runStart, kMarkerSlots);
    return fcntl(fd, kSetLock, &lock) == 0;
}

enum class Probe { Free, Held, Failed };

// Whether another open (OFD locks) or another process (classic locks) holds a
// marker in [start, start + length) of the run at runStart. A foreign lock
// in the way is stepped around; what it hides counts as free.
Probe ProbeRange(int fd, off_t runStart, off_t start, off_t length, int depth) {
    if (length <= 0) {
        return Probe::Free;
    }
    struct flock probe = LockOf(F_WRLCK, start, length);
    if (fcntl(fd, kGetLock, &probe) != 0) {
        return Probe::Failed;
    }
    if (probe.l_type == F_UNLCK) {
        return Probe::Free;
    }
    if (IsMarker(probe, runStart)) {
        return Probe::Held;
    }
    if (depth == 0) {
        return Probe::Free;  // a crowd of foreign locks: the rest stays unseen
    }
    // The parts of the range on either side of the foreign lock.
    const off_t end = start + length;
    const off_t lockStart = probe.l_start;
    const off_t lockEnd = probe.l_len == 0 ? end : probe.l_start + probe.l_len;
    const Probe before = ProbeRange(fd, runStart, start, lockStart - start, depth - 1);
    if (before != Probe::Free) {
        return before;
    }
    return lockEnd < end ? ProbeRange(fd, runStart, lockEnd, end - lockEnd, depth - 1)
                         : Probe::Free;
}

Probe ProbeRun(int fd, off_t runStart) {
    return ProbeRange(fd, runStart, runStart, kMarkerSlots, 8);
}

// Places a claim's held markers through fd. A marker that a foreign lock
// keeps out is left out.
bool PlaceMarkers(int fd, bool readable, const Claim& claim) {
    for (int m = 0; m < kMarkerCount; ++m) {
        const auto marker = static_cast<Marker>(m);
        if (Marks(claim, marker) && TakeSlot(fd, readable, RunStart(marker)) == Placed::Failed) {
            return false;
        }
    }
    return true;
}

// Classic locks: makes the process's held markers on a file the union of its
// claims, taking what is now needed before dropping what is not, through the
// file's live descriptors (the locks are the process's, whichever descriptor
// sets them).
bool SyncProcessMarkers(Registry& registry, const FileKey& key) {
    const FileState& file = registry.files[key];
    int readable = -1;
    int writable = -1;
    for (const auto& [fd, descriptor] : registry.descriptors) {
        if (descriptor.key.device == key.device && descriptor.key.inode == key.inode) {
            if (CanRead(descriptor.access) && readable < 0) {
                readable = fd;
            }
            if (CanWrite(descriptor.access) && writable < 0) {
                writable = fd;
            }
        }
    }
    const int any = readable >= 0 ? readable : writable;
    if (any < 0) {
        return true;  // nothing left that can hold a lock
    }
    for (int m = 0; m < kMarkerCount; ++m) {
        const auto marker = static_cast<Marker>(m);
        bool needed = false;
        for (const Claim& claim : file.claims) {
            needed = needed || Marks(claim, marker);
        }
        if (needed) {
            if (TakeSlot(any, readable >= 0, RunStart(marker)) == Placed::Failed) {
                return false;
            }
        } else if (!DropRun(any, RunStart(marker))) {
            return false;
        }
    }
    return true;
}

// Random pauses for backing off, seeded by the process: two processes that
// met once meet again only by chance.
std::chrono::microseconds BackOff() {
    static std::uint32_t state =
        static_cast<std::uint32_t>(getpid()) * 2654435761u ^
        static_cast<std::uint32_t>(std::chrono::steady_clock::now().time_since_epoch().count());
    state ^= state << 13;
    state ^= state >> 17;
    state ^= state << 5;
    return std::chrono::microseconds(50 + state % 1000);
}

// How long an open keeps backing off from others' claims in progress before
// it gives up as busy. Claims take microseconds; only a crowd of racing opens
// waits at all.
constexpr std::chrono::milliseconds kClaimPatience(2000);

// Claims an open against other processes (the in-process table has already
// agreed). On success the open's held markers are in place.
bool ClaimAgainstOthers(Registry& registry, int fd, const FileKey& key, const Claim& claim) {
    const bool readable = claim.read;
    const auto deadline = std::chrono::steady_clock::now() + kClaimPatience;
    for (;;) {
        if (TakeSlot(fd, readable, kIntentRun) == Placed::Failed) {
            return false;
        }
        // Someone else claiming the file right now: back off and try again.
        // Otherwise others' held markers decide; a holder drops its intent
        // only after its held markers are in place.
        Probe seen = ProbeRun(fd, kIntentRun);
        if (seen == Probe::Free) {
            for (int m = 0; m < kMarkerCount && seen == Probe::Free; ++m) {
                const auto marker = static_cast<Marker>(m);
                if (Marks(claim, marker)) {
                    seen = ProbeRun(fd, RunStart(Opposite(marker)));
                }
            }
            bool placed = false;
            if (seen == Probe::Free) {
                placed = kClassicLocks ? SyncProcessMarkers(registry, key)
                                       : PlaceMarkers(fd, readable, claim);
            }
            {
                ErrnoKeeper keep;
                DropRun(fd, kIntentRun);
            }
            if (seen == Probe::Held) {
                return Fail(EBUSY);  // a holder that keeps the file
            }
            return seen == Probe::Free && placed;
        }
        {
            ErrnoKeeper keep;
            DropRun(fd, kIntentRun);
        }
        if (seen == Probe::Failed) {
            return false;
        }
        if (std::chrono::steady_clock::now() > deadline) {
            return Fail(EBUSY);
        }
        std::this_thread::sleep_for(BackOff());
    }
}

// True when a new claim conflicts with one of the process's own opens.
bool ConflictsWithin(const FileState& file, const Claim& request) {
    for (const Claim& other : file.claims) {
        if ((request.read && !other.shareRead) || (request.write && !other.shareWrite) ||
            (other.read && !request.shareRead) || (other.write && !request.shareWrite)) {
            return true;
        }
    }
    return false;
}

// ---- Releasing descriptors -------------------------------------------------

// Closes a descriptor of this layer. With classic locks a descriptor of a
// file that the process still uses through another one is kept open until
// the last one goes (see the file's head). The caller holds the lock.
bool ReleaseLocked(Registry& registry, int fd) {
    const auto found = registry.descriptors.find(fd);
    if (found == registry.descriptors.end()) {
        return close(fd) == 0 || errno == EINTR;
    }
    const Descriptor descriptor = found->second;
    registry.descriptors.erase(found);
    FileState& file = registry.files[descriptor.key];
    --file.live;
    if (descriptor.claim != nullptr && --descriptor.claim->descriptors == 0) {
        // The open is gone: so are its claim and its byte-range locks.
        for (auto range = file.ranges.begin(); range != file.ranges.end();) {
            if (range->claim == descriptor.claim) {
                if (kClassicLocks && file.live > 0) {
                    struct flock lock = LockOf(F_UNLCK, range->offset, range->count);
                    fcntl(fd, kSetLock, &lock);  // best effort: the last close drops it too
                }
                range = file.ranges.erase(range);
            } else {
                ++range;
            }
        }
        file.claims.remove_if([&](const Claim& claim) { return &claim == descriptor.claim; });
        if (kClassicLocks && file.live > 0) {
            ErrnoKeeper keep;
            SyncProcessMarkers(registry, descriptor.key);
        }
    }
    if (kClassicLocks && file.live > 0) {
        file.deferred.push_back(fd);
        return true;
    }
    for (const int waiting : file.deferred) {
        close(waiting);
    }
    if (file.live == 0) {
        registry.files.erase(descriptor.key);
    }
    return close(fd) == 0 || errno == EINTR;
}

bool Release(int fd) {
    Registry& registry = TheRegistry();
    std::lock_guard<std::mutex> guard(registry.lock);
    return ReleaseLocked(registry, fd);
}

// ---- Opening ---------------------------------------------------------------

// Opens a path: the normalised full path of the name where there is one, so
// that the file opened is the one whose path is printed. A full path longer
// than one call takes is opened from the root down, one directory at a time.
int OpenPath(const std::string& path, bool full, int flags, mode_t mode);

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

namespace {

int OpenPath(const std::string& path, bool full, int flags, mode_t mode) {
    if (!full || path.size() < PATH_MAX) {
        return open(path.c_str(), flags, mode);  // a name that is no full path fails as given
    }
    // Too long for one call: from the root, one directory at a time. The path
    // is normalised, so each step names a real child, never "." or "..".
#if QUORVEX_USE_O_PATH
    constexpr int kStepFlags = O_PATH | O_DIRECTORY | O_CLOEXEC;
#else
    constexpr int kStepFlags = O_RDONLY | O_DIRECTORY | O_CLOEXEC;
#endif
    int directory = open("/", kStepFlags);
    std::size_t start = 1;
    while (directory >= 0) {
        const std::size_t stop = path.find('/', start);
        const bool last = stop == std::string::npos || stop + 1 == path.size();
        const std::string part = path.substr(start, last ? std::string::npos : stop - start);
        const int next = last ? openat(directory, part.c_str(), flags, mode)
                              : openat(directory, part.c_str(), kStepFlags);
        {
            ErrnoKeeper keep;
            close(directory);
        }
        if (last) {
            return next;
        }
        directory = next;
        start = stop + 1;
    }
    return -1;
}

// Opens a descriptor for an open request: with the access asked for, or,
// for an open without access, with whatever access the file allows (the
// layer refuses the rest).
int OpenDescriptor(const std::string& path, bool full, const OpenRequest& request, Access& access,
                   bool& keepsPosition) {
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

// Create-always truncates whatever the open's access; an open without write
// access does it through a second descriptor of the same file.
bool TruncateForCreate(Registry& registry, int fd, const std::string& path, bool full,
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
    Track(registry, writer, key, Access::Write, nullptr, false);
    ReleaseLocked(registry, writer);
    return ok;
}

}  // namespace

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
    std::lock_guard<std::mutex> guard(registry.lock);
    // From here on the descriptor is the layer's: a failure releases it
    // through the table, so that its close cannot drop another open's locks.
    Track(registry, fd, key, access, nullptr, keepsPosition);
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
        FileState& file = registry.files[key];
        const Claim wanted{request.read, request.write, request.shareRead, request.shareWrite, 0};
        if (ConflictsWithin(file, wanted)) {
            errno = EBUSY;
            return fail();
        }
        file.claims.push_back(wanted);
        Claim* claim = &file.claims.back();
        registry.descriptors[fd].claim = claim;
        ++claim->descriptors;
        if (!ClaimAgainstOthers(registry, fd, key, *claim)) {
            return fail();
        }
    }
    if (request.disposition == Disposition::CreateAlways && S_ISREG(info.st_mode) &&
        !TruncateForCreate(registry, fd, path, full, key, access)) {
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
    const int copy = fcntl(fd, F_DUPFD_CLOEXEC, 0);
    if (copy < 0) {
        return false;
    }
    // The duplicate is the same open: same access, same claim.
    const auto found = registry.descriptors.find(fd);
    if (found != registry.descriptors.end()) {
        const Descriptor original = found->second;
        Track(registry, copy, original.key, original.access, original.claim,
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

}  // namespace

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
        if (!Grow(fd, length, size)) {
            return kNullMapping;
        }
    }
    Registry& registry = TheRegistry();
    std::lock_guard<std::mutex> guard(registry.lock);
    const int own = fcntl(fd, inheritable ? F_DUPFD : F_DUPFD_CLOEXEC, 0);
    if (own < 0) {
        return kNullMapping;
    }
    // The mapping's descriptor is one more of the file's open: with classic
    // locks its close must not drop the file's markers either.
    const auto found = registry.descriptors.find(fd);
    if (found != registry.descriptors.end()) {
        Track(registry, own, found->second.key, found->second.access, found->second.claim, false);
    }
    auto* record = new (std::nothrow) MappingRecord{own, size, protection};
    if (record == nullptr) {
        ReleaseLocked(registry, own);
        return Fail(ENOMEM, kNullMapping);
    }
    registry.mappings.insert(record);
    return reinterpret_cast<MappingHandle>(record);
}

bool CloseMapping(MappingHandle mapping) {
    Registry& registry = TheRegistry();
    std::lock_guard<std::mutex> guard(registry.lock);
    auto found = registry.mappings.find(reinterpret_cast<MappingRecord*>(mapping));
    if (found == registry.mappings.end()) {
        return Fail(EBADF);
    }
    MappingRecord* record = *found;
    registry.mappings.erase(found);
    const bool closed = ReleaseLocked(registry, record->fd);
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
    stamp->changeSeconds = static_cast<std::int64_t>(info.QUORVEX_CHANGE_TIME.tv_sec);
    stamp->changeNanoseconds = static_cast<std::int64_t>(info.QUORVEX_CHANGE_TIME.tv_nsec);
    stamp->modifySeconds = static_cast<std::int64_t>(info.QUORVEX_MODIFY_TIME.tv_sec);
    stamp->modifyNanoseconds = static_cast<std::int64_t>(info.QUORVEX_MODIFY_TIME.tv_nsec);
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
