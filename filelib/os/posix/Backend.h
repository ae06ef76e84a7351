#pragma once
// The POSIX backend's internal header: the map of its units, and what they
// share (the entry to the test seams, the calls one unit makes of another;
// the mechanisms the build chose, the care of errno, the handle's descriptor
// and lock records are in Primitives.h, which the registry uses too).
//
// The backend's units, all in this folder, each giving the calls of
// OsFile.h for one concern:
// - Errors.cpp          the last error and the C library's description of it
// - Files.cpp           opens and files: the open of a path (step by step
//                       where it is long), open, create-always's truncation,
//                       close, duplicate, read, write, flush, positions, the
//                       end of a file, byte-range locks
// - Mappings.cpp        mappings, with the growth of a file, and views:
//                       MapView, UnmapView and the length a view holds
// - Registry.cpp        the registry of the process's files, opens and
//                       descriptors: share modes within the process, the
//                       claims' wait, the deferred closes (Registry.h: the
//                       registry and its lock rules)
// - ShareMarkers.cpp    share modes towards other processes: the markers
//                       they see and one round of a claim against theirs
// - Paths.cpp           full paths, file names and titles
// - RoomForFile.cpp     the room for a new file: the file-size limit and the
//                       free space of the file system the name leads to
// - FaultGuard.cpp      the guard that turns a fault on a mapped file into a
//                       result
// - Stamps.cpp          the stamps of open files and of paths
// - StandardStreams.cpp which of the process's standard streams write to a file
// - TestSeams.cpp       the hook that tests install at the seams
// - WriteSignals.cpp    the signals of failed writes, ignored
// - Primitives.h        what every unit uses, the registry's too (above)
//
// One source serves Linux, macOS and the BSDs; where a system lacks a call,
// a fallback gives the same effect. The build's feature checks choose
// (QUORVEX_USE_* in the generated PosixFeatures.h); each fallback can be
// forced on Linux, where the whole suite then runs over it. The internal
// parts live in os::posix.
//
// errno is the last error code (LastError); every cleanup on a failure path
// keeps it (ErrnoKeeper).

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/types.h>

#include <cerrno>
#include <climits>
#include <string>

#include "OsFile.h"
#include "Primitives.h"
#include "Registry.h"
#include "ThreadSafety.h"

namespace os::posix {

// Calls the test seams' hook at a point (TestSeams.cpp): 0 where no hook is
// installed, else what the hook returns. errno is kept. Never called with the
// registry's lock held (rule 4 of Registry.h).
int AtSeam(SeamPoint point) QUORVEX_EXCLUDES(Registry::lock);

// A second descriptor of the same open file, at the lowest free number,
// closed on exec unless inheritable (Files.cpp).
int CopyDescriptor(int fd, bool inheritable);

// The length of an open file as the system reports it: st_size, or for a
// block device the end a seek finds (Stamps.cpp). errno is kept.
std::uint64_t LengthOf(int fd, const struct stat& info);

// The streams among standard output and standard error (kStandardOutput,
// kStandardError) that write to the file info describes: the same device and
// inode, or for a device node the same device (StandardStreams.cpp).
std::uint32_t StandardStreamsOfStat(const struct stat& info);

// The most links a resolution follows before it gives up (ELOOP), as Linux.
constexpr int kMaxLinks = 40;

// The flags of the descriptors a walk through folders holds, one folder at a
// time.
#if QUORVEX_USE_O_PATH
constexpr int kStepFlags = O_PATH | O_DIRECTORY | O_CLOEXEC;
#else
constexpr int kStepFlags = O_RDONLY | O_DIRECTORY | O_CLOEXEC;
#endif

// ---- The open of a path (Files.cpp) ------------------------------------------

// Opens a path: the normalised full path of the name where there is one
// (full), so that the file opened is the one whose path is printed. A full
// path longer than one call takes is opened from the root down, one
// directory at a time. A name that is no full path is opened as given.
int OpenPath(const std::string& path, bool full, int flags, mode_t mode);

// stat of a path, its links followed as OpenPath opens it; a path that does
// not start at the root is looked up from the working directory.
int StatPath(const std::string& path, struct stat& info);

// Opens a descriptor for an open request, non-blocking and never truncating:
// with the access asked for, or, for an open without access, with whatever
// access the file allows (access says which; the layer refuses the rest).
// keepsPosition is set for a descriptor that has no position of its own.
int OpenDescriptor(const std::string& path, bool full, const OpenRequest& request, Access& access,
                   bool& keepsPosition);

// Create-always truncates whatever the open's access, once the share check
// has passed: through fd where it can write, else through a second
// descriptor of the same file, opened by path (EBUSY when the path now
// names another file). Keeps the registry's lock rules (Registry.h).
bool TruncateForCreateLocked(Registry& registry, int fd, const std::string& path, bool full,
                             const FileKey& key, Access access) QUORVEX_REQUIRES(Registry::lock);

}  // namespace os::posix
