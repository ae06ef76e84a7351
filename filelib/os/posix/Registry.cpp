// The POSIX backend's registry of the process's files, opens and
// descriptors, and the share modes within the process that it decides; the
// lock rules of the registry are in Registry.h.
//
// - Share modes. Windows refuses an open whose access an existing open of the
//   same file does not share, or whose share mode does not allow an existing
//   open's access. POSIX has no such thing. Within this process, a table of
//   the process's opens of each file (keyed by device and inode, so hard
//   links and symbolic links name the same file) decides. Towards other
//   processes the markers decide (ShareMarkers.cpp); an open of this process
//   that conflicts with a claim still backing off there waits for it, rather
//   than being refused by a claim that may yet fail.
// - Deferred closes. With classic fcntl locks (macOS, the BSDs) the system
//   drops *all* of the process's locks on a file when *any* descriptor of
//   that file is closed. Closing the output's descriptor would silently drop
//   the markers that protect the input (and vice versa when they are the
//   same file). So no descriptor of a file in the table is closed while
//   another descriptor of the same file is still in use: it is kept open,
//   unused, and closed with the last one. A descriptor of the same file
//   opened elsewhere in the process, outside this layer, would still drop
//   them when closed.

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdint>
#include <thread>

#include "Primitives.h"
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

// ---- Claims ----------------------------------------------------------------

// A random pause for backing off, from the registry's state (xorshift),
// seeded by the process at the first pause: most runs never back off.
std::chrono::microseconds BackOffLocked(Registry& registry) QUORVEX_REQUIRES(Registry::lock) {
    std::uint32_t state = registry.backOff;
    if (state == 0) {
        state = (static_cast<std::uint32_t>(getpid()) * 2654435761u ^
                 static_cast<std::uint32_t>(
                     std::chrono::steady_clock::now().time_since_epoch().count())) |
                1u;
    }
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

}  // namespace

// ---- The registry ----------------------------------------------------------

// Constant-initialised, never destroyed (Mutex.h).
Mutex Registry::lock;

Registry::Registry() : backOff(0) {}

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
