// Paths for the POSIX backend: the full path, file name and title of a
// name as Windows makes them, and the open of a path.
//
// - Windows makes a name absolute and removes "." and ".." lexically before
//   it opens it, so "lnk/../d.bin" is "d.bin" beside "lnk" even where "lnk"
//   is a symbolic link elsewhere. This layer opens that same normalised full
//   path (step by step from the root when it is longer than the system
//   allows in one call), so the path printed is the file opened.
// - A FIFO would block the open until a writer comes, so files are opened
//   non-blocking (OpenFile switches them back afterwards), and never with
//   O_TRUNC: truncation waits for the share check.
// - An open with no access can still be measured and its position moved, as
//   on Windows, but not read, written or locked. It is opened for reading (or
//   writing, where reading is not allowed) and the layer refuses the access it
//   did not ask for; only where neither is allowed does it use O_PATH, whose
//   position the layer keeps itself.
// - Create-always must never truncate before the share check: OpenFile opens
//   without O_TRUNC, checks, and only then truncates (TruncateForCreateLocked,
//   through a second descriptor when the open itself has no write access), so
//   that naming an open input as the output leaves the input intact.

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstring>
#include <string>
#include <vector>

#include "Backend.h"
#include "OsFile.h"

namespace os {

using namespace posix;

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

// Runs last(directory, name) on the last component of a path: from the
// working directory when the path fits one call (the name is then the whole
// path, and a name that is no full path goes there as given), otherwise from
// the root down, one directory at a time. The path is normalised, so each
// step names a real child, never "." or "..".
template <class LastStep>
int WalkPath(const std::string& path, bool full, LastStep last) {
    if (!full || path.size() < PATH_MAX) {
        return last(AT_FDCWD, path.c_str());
    }
#if QUORVEX_USE_O_PATH
    constexpr int kStepFlags = O_PATH | O_DIRECTORY | O_CLOEXEC;
#else
    constexpr int kStepFlags = O_RDONLY | O_DIRECTORY | O_CLOEXEC;
#endif
    int directory = open("/", kStepFlags);
    std::size_t start = 1;
    while (directory >= 0) {
        const std::size_t stop = path.find('/', start);
        const bool isLast = stop == std::string::npos || stop + 1 == path.size();
        const std::string part = path.substr(start, isLast ? std::string::npos : stop - start);
        const int next =
            isLast ? last(directory, part.c_str()) : openat(directory, part.c_str(), kStepFlags);
        {
            ErrnoKeeper keep;
            close(directory);
        }
        if (isLast) {
            return next;
        }
        directory = next;
        start = stop + 1;
    }
    return -1;
}

}  // namespace

int posix::OpenPath(const std::string& path, bool full, int flags, mode_t mode) {
    return WalkPath(path, full, [flags, mode](int directory, const char* name) {
        return openat(directory, name, flags, mode);
    });
}

int posix::StatPath(const std::string& path, struct stat& info) {
    const bool full = !path.empty() && path[0] == '/';
    return WalkPath(path, full, [&info](int directory, const char* name) {
        return fstatat(directory, name, &info, 0);
    });
}

int posix::OpenDescriptor(const std::string& path, bool full, const OpenRequest& request,
                          Access& access, bool& keepsPosition) {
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

bool posix::TruncateForCreateLocked(Registry& registry, int fd, const std::string& path, bool full,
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
    TrackLocked(registry, writer, key, Access::Write, nullptr, false);
    ReleaseLocked(registry, writer);
    return ok;
}

}  // namespace os
