// The POSIX backend's share modes towards other processes: the markers that
// other processes see, and the claim an open makes of them.
//
// - Markers. Every open with read or write access records what it holds and
//   what it denies as locks on marker bytes far beyond any 32-bit file
//   offset, and checks for conflicting markers of others:
//   * With open-file-description (OFD) locks (Linux) the markers belong to
//     the open, as share modes do on Windows.
//   * With classic fcntl locks (macOS, the BSDs) the markers belong to the
//     process, and the system drops all of the process's locks on a file
//     when any descriptor of it is closed (Registry.cpp defers such closes).
//     The process's markers are the union of its opens' claims, updated as
//     opens come and go.
// - Atomic claims. Two processes that open the same file at the same moment
//   with modes that exclude each other must not both be refused: exactly one
//   goes through. Each open first places an "intent" marker, then looks for
//   others' intents (someone else is claiming right now: back off a random
//   moment and try again) and then for others' held markers (a real holder:
//   refuse). It takes its held markers before it drops its intent, so that
//   something of it is visible at every moment; with the checks in that
//   order, of two racing opens at most one passes and a refusal always names
//   a holder that passed its own checks. The back-off lets the registry's
//   lock go, so that the process's other threads go on meanwhile.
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

#include <cerrno>

#include "Backend.h"
#include "Registry.h"

namespace os::posix {
namespace {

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

}  // namespace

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

}  // namespace os::posix
