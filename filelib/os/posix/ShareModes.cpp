// Share modes for the POSIX backend: the registry of the process's files,
// opens and descriptors, the markers that other processes see, the claims
// an open makes, and the closes that classic locks make wait. The lock rules
// of the registry are in Registry.h.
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
//   a holder that passed its own checks. The back-off lets the registry's
//   lock go, so that the process's other threads go on meanwhile; an open of
//   this process that conflicts with a claim still backing off waits for it
//   likewise, rather than being refused by a claim that may yet fail.
// - Foreign locks. Other programs lock files for their own reasons (a
//   whole-file read lock of a reader, an editor's write lock). A lock that
//   blocks a probe is ours only if it is one byte inside a marker run; any
//   other lock is foreign. What lies behind a foreign lock that covers a
//   marker run cannot be seen (a probe reports one blocking lock), and a
//   holder may be there. An open that only reads takes such a part as free;
//   an open that would change or replace the file (write access,
//   create-always) is refused as if the holder were seen, so that any
//   foreign lock reaching the markers (a whole-file lock, read or write)
//   refuses a writer. A foreign write lock over the markers keeps this open
//   from placing its own: it goes ahead without them (within the process the
//   table still protects it).

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdint>
#include <thread>

#include "Backend.h"
#include "Registry.h"

namespace os::posix {
namespace {

// The access of a descriptor from outside the layer (an attached handle).
bool SystemAccess(int fd, Access& access) {
    const int flags = fcntl(fd, F_GETFL);
    if (flags < 0) {
        return false;
    }
#if QUORVEX_HAVE_O_PATH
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

// What a probe of a marker run saw: no marker, another open's marker, or
// no marker where it could look but a foreign lock over part of the run,
// which may hide one.
enum class Probe { Free, Held, Hidden, Failed };

// Whether another open (OFD locks) or another process (classic locks) holds a
// marker in [start, start + length) of the run at runStart. A foreign lock
// in the way is stepped around; what it covers cannot be seen (a probe
// reports one blocking lock only), so the range is then at best Hidden.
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
        return Probe::Hidden;  // a crowd of foreign locks: the rest stays unseen
    }
    // The parts of the range on either side of the foreign lock.
    const off_t end = start + length;
    const off_t lockStart = probe.l_start;
    const off_t lockEnd = probe.l_len == 0 ? end : probe.l_start + probe.l_len;
    const Probe before = ProbeRange(fd, runStart, start, lockStart - start, depth - 1);
    if (before == Probe::Held || before == Probe::Failed) {
        return before;
    }
    const Probe after =
        lockEnd < end ? ProbeRange(fd, runStart, lockEnd, end - lockEnd, depth - 1) : Probe::Free;
    return after == Probe::Free ? Probe::Hidden : after;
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
// settled claims, taking what is now needed before dropping what is not,
// through the file's live descriptors (the locks are the process's,
// whichever descriptor sets them).
bool SyncProcessMarkersLocked(Registry& registry, const FileKey& key)
    QUORVEX_REQUIRES(Registry::lock) {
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
            needed = needed || (claim.settled && Marks(claim, marker));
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

// ---- Claims ----------------------------------------------------------------

// A random pause for backing off, from the registry's state (xorshift).
std::chrono::microseconds BackOffLocked(Registry& registry) QUORVEX_REQUIRES(Registry::lock) {
    std::uint32_t state = registry.backOff;
    state ^= state << 13;
    state ^= state >> 17;
    state ^= state << 5;
    registry.backOff = state;
    return std::chrono::microseconds(50 + state % 1000);
}

// How long an open keeps backing off from others' claims in progress before
// it gives up as busy. Claims take microseconds; only a crowd of racing opens
// waits at all.
constexpr std::chrono::milliseconds kClaimPatience(2000);

// What the process's own opens say to a new claim: nothing against it, a
// conflict with a claim still being made (wait for it), or a conflict with a
// settled one (refuse).
enum class Within { Free, Pending, Refused };

Within ConflictsWithinLocked(const FileState& file, const Claim& request)
    QUORVEX_REQUIRES(Registry::lock) {
    Within verdict = Within::Free;
    for (const Claim& other : file.claims) {
        if ((request.read && !other.shareRead) || (request.write && !other.shareWrite) ||
            (other.read && !request.shareRead) || (other.write && !request.shareWrite)) {
            if (other.settled) {
                return Within::Refused;
            }
            verdict = Within::Pending;
        }
    }
    return verdict;
}

// How one round of a claim against other processes ended: the claim holds
// its markers, it is refused (errno says why), or someone else is claiming
// the file right now (back off and try again).
enum class Round { Passed, Refused, Busy };

Round ClaimRoundLocked(Registry& registry, int fd, const FileKey& key, Claim& claim)
    QUORVEX_REQUIRES(Registry::lock) {
    const bool readable = claim.read;
    if (TakeSlot(fd, readable, kIntentRun) == Placed::Failed) {
        return Round::Refused;
    }
    // What a foreign lock may hide counts as a holder for an open that would
    // change the file, and as nothing for one that only reads: a dump that
    // another run reads is never lost behind someone's lock.
    const auto decide = [&claim](Probe seen) {
        return seen == Probe::Hidden ? (claim.changes ? Probe::Held : Probe::Free) : seen;
    };
    // Someone else claiming the file right now: back off. Otherwise others'
    // held markers decide; a holder drops its intent only after its held
    // markers are in place. A claim in progress that a foreign lock hides
    // cannot be waited for: it decides at once.
    const Probe intent = ProbeRun(fd, kIntentRun);
    Probe seen = decide(intent);
    if (intent != Probe::Held && seen != Probe::Failed) {
        for (int m = 0; m < kMarkerCount && seen == Probe::Free; ++m) {
            const auto marker = static_cast<Marker>(m);
            if (Marks(claim, marker)) {
                seen = decide(ProbeRun(fd, RunStart(Opposite(marker))));
            }
        }
        bool placed = false;
        if (seen == Probe::Free) {
            claim.settled = true;  // its checks are passed: its markers go up
            placed = kClassicLocks ? SyncProcessMarkersLocked(registry, key)
                                   : PlaceMarkers(fd, readable, claim);
        }
        {
            ErrnoKeeper keep;
            DropRun(fd, kIntentRun);
        }
        if (seen == Probe::Held) {
            return Fail(EBUSY, Round::Refused);  // a holder that keeps the file, or may
        }
        return seen == Probe::Free && placed ? Round::Passed : Round::Refused;
    }
    {
        ErrnoKeeper keep;
        DropRun(fd, kIntentRun);
    }
    return seen == Probe::Failed ? Round::Refused : Round::Busy;
}

}  // namespace

// ---- The registry ----------------------------------------------------------

// Constant-initialised, never destroyed (Mutex.h).
Mutex Registry::lock;

Registry::Registry()
    : backOff(
          static_cast<std::uint32_t>(getpid()) * 2654435761u ^
          static_cast<std::uint32_t>(std::chrono::steady_clock::now().time_since_epoch().count())) {
}

Registry& TheRegistry() {
    static Registry* registry = new Registry;  // never destroyed: usable until exit
    return *registry;
}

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
    MutexLock guard(Registry::lock);
    return GetAccessLocked(registry, fd, access);
}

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

void TrackLocked(Registry& registry, int fd, const FileKey& key, Access access, Claim* claim,
                 bool keepsPosition) {
    registry.descriptors[fd] = Descriptor{key, access, claim, keepsPosition, 0};
    ++registry.files[key].live;
    if (claim != nullptr) {
        ++claim->descriptors;
    }
}

bool ClaimLocked(Registry& registry, int fd, const FileKey& key, const Claim& wanted) {
    const auto deadline = std::chrono::steady_clock::now() + kClaimPatience;
    FileState& file = registry.files[key];  // fd, tracked, keeps it in the table
    Claim* claim = nullptr;
    for (;;) {
        if (claim == nullptr) {
            // Within the process the table decides; a claim of another thread
            // still being made is waited for like another process's intent.
            const Within within = ConflictsWithinLocked(file, wanted);
            if (within == Within::Refused) {
                return Fail(EBUSY);
            }
            if (within == Within::Free) {
                file.claims.push_back(wanted);
                claim = &file.claims.back();
                claim->descriptors = 0;
                claim->settled = false;
                registry.descriptors[fd].claim = claim;
                ++claim->descriptors;
            }
        }
        if (claim != nullptr) {
            const Round round = ClaimRoundLocked(registry, fd, key, *claim);
            if (round != Round::Busy) {
                return round == Round::Passed;
            }
        }
        if (std::chrono::steady_clock::now() > deadline) {
            return Fail(EBUSY);
        }
        // The pause, without the lock (rule 4).
        const std::chrono::microseconds pause = BackOffLocked(registry);
        Registry::lock.Unlock();
        std::this_thread::sleep_for(pause);
        Registry::lock.Lock();
    }
}

// ---- Releasing descriptors -------------------------------------------------

// With classic locks a descriptor of a file that the process still uses
// through another one is kept open until the last one goes (see the head of
// this file).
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
            SyncProcessMarkersLocked(registry, descriptor.key);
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
    MutexLock guard(Registry::lock);
    return ReleaseLocked(registry, fd);
}

}  // namespace os::posix
