#pragma once
// The POSIX backend's registry: everything the layer keeps of the process's
// files, opens, descriptors, mappings and views, behind one lock; and the
// share-mode calls the other units make of it (Registry.cpp, and
// ShareMarkers.cpp for the markers other processes see).
//
// ---- Lock rules -------------------------------------------------------------
//
// Registry::lock guards every field of the registry and everything they
// reach: each file's FileState with its claims, byte ranges and deferred
// descriptors, each Descriptor, each MappingRecord, each view's length, and
// the back-off's random state. With classic locks it also orders every
// change to the system's marker and range locks, which are the process's,
// shared by all its threads: one thread's unlock of a run must not drop
// another's marker half-way through its claim.
//
// The compiler checks rules (1) to (3): the registry's fields are
// QUORVEX_GUARDED_BY its lock, every function that runs with the lock held
// says QUORVEX_REQUIRES, every function that takes it says QUORVEX_EXCLUDES,
// and clang's -Wthread-safety (an error in the libcxx build) refuses a
// function that breaks them (ThreadSafety.h).
//
// (1) A function whose name ends in "Locked" is called with the lock held
//     and never takes it.
// (2) Every other function that reads or writes the registry takes the lock
//     itself, once, for the whole of its work with it.
// (3) The lock is not recursive: no function that holds it calls one of (2).
// (4) Nothing sleeps, and no test seam's hook is called, while the lock is
//     held. The one wait, a claim's back-off, lets the lock go for the pause
//     and takes it again (ClaimLocked), so that it returns holding it as it
//     was called. What the claim holds across the
//     pause stays valid: its descriptor keeps the file's FileState in the
//     table, and the claim sits in a std::list, whose elements never move. A
//     claim is not yet settled then, and the other threads treat it so
//     (Claim::settled).
// (5) The fault guard (FaultGuard.cpp) touches no part of the
//     registry: a signal handler must never wait for a lock.
// (6) The registry and its lock are never destroyed, so that calls made
//     while static objects are destroyed at exit still find them.

#include <sys/types.h>

#include <cstddef>
#include <cstdint>
#include <list>
#include <map>
#include <set>
#include <vector>

#include "Mutex.h"
#include "OsFile.h"
#include "ThreadSafety.h"

namespace os::posix {

// The access a descriptor stands for.
enum class Access { None, Read, Write, ReadWrite };

inline bool CanRead(Access access) { return access == Access::Read || access == Access::ReadWrite; }
inline bool CanWrite(Access access) {
    return access == Access::Write || access == Access::ReadWrite;
}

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
    // The claim has passed its checks against other processes. Until then
    // it refuses no open of this process (a conflicting one waits for it)
    // and, with classic locks, takes no part in the process's markers.
    bool settled;
    // The open may change or replace the file (write access, create-always):
    // a holder that a foreign lock may hide counts against it as one seen.
    bool changes;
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
// it covers and its protection. A close that failed has let the descriptor
// go all the same (fd -1); the record keeps that close's error until a
// retry has reported it.
struct MappingRecord {
    int fd;
    std::uint64_t size;
    Protection protection;
    int closeError;
};

// Everything the layer keeps, behind one lock. Stale or foreign mapping and
// view handles are errors rather than wild pointers, and an unmap knows the
// view's length. There is one registry (TheRegistry), so its lock is static:
// the one name Registry::lock that every annotation below means.
struct Registry {
    Registry();

    static Mutex lock;
    std::map<FileKey, FileState> files QUORVEX_GUARDED_BY(lock);
    std::map<int, Descriptor> descriptors QUORVEX_GUARDED_BY(lock);
    std::set<MappingRecord*> mappings QUORVEX_GUARDED_BY(lock);
    std::map<void*, std::size_t> views QUORVEX_GUARDED_BY(lock);
    // The state of the random pauses by which racing claims back off,
    // seeded by the process at its first pause (0 until then): two
    // processes that met once meet again only by chance.
    std::uint32_t backOff QUORVEX_GUARDED_BY(lock);
};

Registry& TheRegistry();

// The access a descriptor stands for: the registry's word for one of the
// layer's own, the system's for one from outside it (an attached handle).
bool GetAccessLocked(Registry& registry, int fd, Access& access) QUORVEX_REQUIRES(Registry::lock);
bool GetAccess(int fd, Access& access) QUORVEX_EXCLUDES(Registry::lock);

// Refuses (EBADF) a descriptor that lacks the access an operation needs.
bool Allows(int fd, bool read, bool write) QUORVEX_EXCLUDES(Registry::lock);

// Enters a descriptor of the layer in the registry.
void TrackLocked(Registry& registry, int fd, const FileKey& key, Access access, Claim* claim,
                 bool keepsPosition) QUORVEX_REQUIRES(Registry::lock);

// Claims an open whose descriptor fd is tracked without a claim: against
// the process's own opens, then against other processes, with the share
// mode wanted. On success the descriptor has the claim and its markers are
// in place; on failure (EBUSY for a conflict) the caller releases the
// descriptor, and the claim with it. A back-off lets the lock go for its
// pause and takes it again (rule 4).
bool ClaimLocked(Registry& registry, int fd, const FileKey& key, const Claim& wanted)
    QUORVEX_REQUIRES(Registry::lock);

// Closes a descriptor of this layer, or defers its close (classic locks).
bool ReleaseLocked(Registry& registry, int fd) QUORVEX_REQUIRES(Registry::lock);
bool Release(int fd) QUORVEX_EXCLUDES(Registry::lock);

// ---- The markers other processes see (ShareMarkers.cpp) ---------------------

// How one round of a claim against other processes ended: the claim holds
// its markers, it is refused (errno says why), or someone else is claiming
// the file right now (back off and try again).
enum class Round { Passed, Refused, Busy };

// One round of a claim of the open fd against other processes' markers.
Round ClaimRoundLocked(Registry& registry, int fd, const FileKey& key, Claim& claim)
    QUORVEX_REQUIRES(Registry::lock);

// Classic locks: makes the process's held markers on a file the union of its
// settled claims.
bool SyncProcessMarkersLocked(Registry& registry, const FileKey& key)
    QUORVEX_REQUIRES(Registry::lock);

}  // namespace os::posix
