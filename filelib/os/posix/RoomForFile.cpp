// The POSIX backend's room for a new file: the file-size limit and the free
// space of the file system that would hold the file (the one the name leads
// to, through links), measured before a create-always open empties an
// existing file of the name.

#include <fcntl.h>
#include <sys/resource.h>
#ifdef __linux__
#include <sys/statfs.h>
#include <sys/sysmacros.h>
#endif
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "Backend.h"
#include "OsFile.h"

namespace os {

#ifdef __EMSCRIPTEN__

// The page's and node's file systems live in memory or on the host's
// behalf: no limit that the program could meet first.
bool RoomForFile(const char* /*fullPath*/, std::uint64_t /*size*/) { return true; }

#else

using namespace posix;

namespace {

// The file-size limit (ulimit -f) lets a file grow to exactly its number of
// bytes. A write past it raises SIGXFSZ, which ends the process unless it is
// ignored (IgnoreWriteSignals): the write then fails with EFBIG, the error
// given here. An unlimited or unreadable limit has nothing to say.
bool WithinSizeLimit(std::uint64_t size) {
    struct rlimit limit {};
    if (getrlimit(RLIMIT_FSIZE, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY) {
        return true;
    }
    if (size > static_cast<std::uint64_t>(limit.rlim_cur)) {
        return Fail(EFBIG);
    }
    return true;
}

// The folder part of a full path: everything before the last "/", or "/".
std::string FolderOf(const std::string& path) {
    const std::size_t slash = path.rfind('/');
    if (slash == std::string::npos) {
        return ".";
    }
    return slash == 0 ? std::string("/") : path.substr(0, slash);
}

// The free space of the file system that holds a path, its links followed;
// a path longer than one call takes is opened step by step (OpenPath).
int SpaceAt(const std::string& path, struct statvfs& space) {
    if (path.size() < PATH_MAX) {
        return statvfs(path.c_str(), &space);
    }
#if QUORVEX_USE_O_PATH
    const int fd = OpenPath(path, true, O_PATH | O_CLOEXEC, 0);
#else
    const int fd = OpenPath(path, true, O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC, 0);
#endif
    if (fd < 0) {
        return -1;
    }
    const int result = fstatvfs(fd, &space);
    ErrnoKeeper keep;
    close(fd);
    return result;
}

// The name a create-always open of a missing file makes: the name itself,
// or, where it is a link that leads nowhere, the end of its chain of links,
// where the open creates the file.
std::string CreatedName(std::string name) {
    for (int links = 0; links < kMaxLinks; ++links) {
        char target[PATH_MAX];
        const ssize_t length = readlink(name.c_str(), target, sizeof target);
        if (length <= 0 || length == static_cast<ssize_t>(sizeof target)) {
            break;
        }
        const std::string link(target, static_cast<std::size_t>(length));
        name = link[0] == '/' ? link : FolderOf(name) + '/' + link;
    }
    return name;
}

#ifdef __linux__

// A whole small file of /proc, or "" where it cannot be read.
std::string ReadProcFile(const char* path) {
    std::string text;
    const int fd = open(path, O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        return text;
    }
    char buffer[4096];
    for (;;) {
        const ssize_t got = read(fd, buffer, sizeof buffer);
        if (got < 0 && errno == EINTR) {
            continue;
        }
        if (got <= 0) {
            break;
        }
        text.append(buffer, static_cast<std::size_t>(got));
    }
    close(fd);
    return text;
}

// The file system of a device as the kernel lists it in /proc/self/mountinfo:
// its type and the user and group that its reserve is kept for (resuid=,
// resgid= among the super options; the kernel lists them only where they are
// not 0, the default).
struct MountFacts {
    std::string type;
    std::uint64_t resuid = 0;
    std::uint64_t resgid = 0;
};

// The value of "key=" in a list of options separated by commas, or fallback.
std::uint64_t OptionValue(const std::string& options, const char* key, std::uint64_t fallback) {
    const std::string wanted = std::string(key) + '=';
    std::size_t start = 0;
    while (start <= options.size()) {
        std::size_t stop = options.find(',', start);
        if (stop == std::string::npos) {
            stop = options.size();
        }
        if (options.compare(start, wanted.size(), wanted) == 0) {
            return std::strtoull(options.c_str() + start + wanted.size(), nullptr, 10);
        }
        start = stop + 1;
    }
    return fallback;
}

// The facts of the file system on device; false where /proc cannot be read
// or lists no file system of that device.
bool MountOf(dev_t device, MountFacts& facts) {
    const std::string table = ReadProcFile("/proc/self/mountinfo");
    const std::string id = std::to_string(major(device)) + ':' + std::to_string(minor(device));
    std::size_t line = 0;
    while (line < table.size()) {
        std::size_t end = table.find('\n', line);
        if (end == std::string::npos) {
            end = table.size();
        }
        // mount id, parent id, major:minor, root, mount point, options,
        // optional fields, "-", type, source, super options; no field holds
        // a space (the kernel writes it as \040).
        const std::string entry = table.substr(line, end - line);
        line = end + 1;
        const std::size_t first = entry.find(' ');
        const std::size_t second = first == std::string::npos ? first : entry.find(' ', first + 1);
        const std::size_t third =
            second == std::string::npos ? second : entry.find(' ', second + 1);
        const std::size_t dash = entry.find(" - ");
        if (third == std::string::npos || dash == std::string::npos ||
            entry.compare(second + 1, third - second - 1, id) != 0) {
            continue;
        }
        const std::size_t typeEnd = entry.find(' ', dash + 3);
        const std::size_t sourceEnd =
            typeEnd == std::string::npos ? typeEnd : entry.find(' ', typeEnd + 1);
        facts.type = entry.substr(dash + 3, typeEnd - dash - 3);
        const std::string options =
            sourceEnd == std::string::npos ? std::string() : entry.substr(sourceEnd + 1);
        facts.resuid = OptionValue(options, "resuid", 0);
        facts.resgid = OptionValue(options, "resgid", 0);
        return true;
    }
    return false;
}

// Whether the process's effective capabilities hold CAP_SYS_RESOURCE (24),
// from the CapEff line of /proc/self/status.
bool HasSysResource() {
    const std::string status = ReadProcFile("/proc/self/status");
    const std::size_t at = status.find("\nCapEff:");
    if (at == std::string::npos) {
        return false;
    }
    const std::uint64_t effective = std::strtoull(status.c_str() + at + 8, nullptr, 16);
    return (effective >> 24 & 1u) != 0;
}

// Whether the process is in a group: its effective group or a supplementary
// one.
bool InGroup(std::uint64_t group) {
    if (getegid() == group) {
        return true;
    }
    const int count = getgroups(0, nullptr);
    if (count <= 0) {
        return false;
    }
    std::vector<gid_t> groups(static_cast<std::size_t>(count));
    const int got = getgroups(count, groups.data());
    for (int i = 0; i < got; ++i) {
        if (groups[static_cast<std::size_t>(i)] == group) {
            return true;
        }
    }
    return false;
}

// The file system types whose drivers keep blocks back for a few
// (statfs's f_type): ext2, ext3 and ext4 share one, then f2fs.
constexpr unsigned long kExtMagic = 0xEF53;
constexpr unsigned long kF2fsMagic = 0xF2F52010;

// Whether the kernel lets this process take the blocks a file system keeps
// back (f_bfree beyond f_bavail). The ext2/3/4 and f2fs drivers grant them to
// the file system's resuid, to its resgid where that is not root's group, and
// to a process with CAP_SYS_RESOURCE in its effective set, whatever its user
// (a container's root usually lacks it); no other file system hands them to
// anyone. The type is the file system's own word (statfs of where, the file
// or its folder), else the mount table's; the resuid and resgid are the
// mount table's, the kernel's defaults (0) where /proc cannot be read or
// lists no file system of the device (another mount namespace's).
bool ReserveGranted(const std::string& where, dev_t device) {
    MountFacts facts;
    const bool listed = MountOf(device, facts);
    struct statfs system {};
    bool kept = false;
    if (where.size() < PATH_MAX && statfs(where.c_str(), &system) == 0) {
        const auto type = static_cast<unsigned long>(system.f_type);
        kept = type == kExtMagic || type == kF2fsMagic;
    } else if (listed) {
        kept = facts.type == "ext2" || facts.type == "ext3" || facts.type == "ext4" ||
               facts.type == "f2fs";
    }
    if (!kept) {
        return false;
    }
    return geteuid() == facts.resuid || (facts.resgid != 0 && InGroup(facts.resgid)) ||
           HasSysResource();
}

#else

// Elsewhere the blocks kept back are the superuser's.
bool ReserveGranted(const std::string& /*where*/, dev_t /*device*/) { return geteuid() == 0; }

#endif

// The free space of the file system the output's name leads to against the
// file's blocks: the file's own where it exists (through links, to wherever
// they lead), else that of the folder the open creates it in. The blocks a
// file system hands out are its fragments (f_frsize); what a process may
// take of them is f_bavail, and the blocks kept back (f_bfree beyond it)
// where the kernel grants them to the process (ReserveGranted). A file the
// open will empty gives back its allocated blocks (st_blocks, in units of
// 512 bytes whatever the file system's block).
bool EnoughSpace(const std::string& path, std::uint64_t size) {
    struct statvfs space {};
    bool exists = SpaceAt(path, space) == 0;
    if (!exists && (errno != ENOENT || SpaceAt(FolderOf(CreatedName(path)), space) != 0)) {
        return true;  // nothing to judge by: the open meets what it meets
    }
    if (space.f_frsize == 0) {
        return true;
    }
    const std::uint64_t fragment = space.f_frsize;
    const std::uint64_t needed = size / fragment + (size % fragment != 0 ? 1 : 0);
    // The usual case: room enough for anyone, whatever an old file gives
    // back; nothing more to ask the system.
    if (needed <= space.f_bavail) {
        return true;
    }
    std::uint64_t freed = 0;
    const std::string judged = exists ? path : FolderOf(CreatedName(path));
    struct stat where {};
    if (StatPath(judged, where) != 0) {
        return true;
    }
    if (exists && S_ISREG(where.st_mode)) {
        freed = static_cast<std::uint64_t>(where.st_blocks) * 512u;
    }
    std::uint64_t blocks = space.f_bavail;
    if (space.f_bfree > space.f_bavail && ReserveGranted(judged, where.st_dev)) {
        blocks = space.f_bfree;
    }
    const std::uint64_t room = blocks + freed / fragment;
    if (needed > room) {
        return Fail(ENOSPC);
    }
    return true;
}

}  // namespace

bool RoomForFile(const char* fullPath, std::uint64_t size) {
    if (fullPath == nullptr || *fullPath == '\0') {
        return true;
    }
    return WithinSizeLimit(size) && EnoughSpace(fullPath, size);
}

#endif

}  // namespace os
