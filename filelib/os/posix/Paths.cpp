// Paths for the POSIX backend: the full path, file name and title of a
// name (the open of a path is Files.cpp's).
//
// - A name means what the system makes of it: "lnk/../d.bin", where "lnk"
//   links to "real/sub", is "real/d.bin", as cat and every other program
//   read it. The full path is the name made absolute against the working
//   directory, with "." and ".." taken away by their text and its links kept
//   as given ("lnk/d.bin" stays ".../lnk/d.bin"), wherever that path leads
//   to the file the system reaches. Where it would not (a ".." that steps
//   back over a link), the full path is the system's own: the name's folder
//   resolved (realpath; step by step from the root where the folder is
//   longer than one call takes), then its last component as given. Either
//   path holds no "." or "..", so opening it, even step by step from the
//   root, opens the very file the system would. A folder that leads nowhere
//   gives the name's lexical full path for the messages, and the open then
//   goes to the name itself, for the system's own error. (Windows reads "."
//   and ".." lexically, and so does its backend: the system itself does.)
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "Backend.h"
#include "OsFile.h"

namespace os {

using namespace posix;

namespace {

// The physical working directory, whatever its length.
bool WorkingDirectory(std::string& cwd) {
    std::vector<char> buffer(256);
    while (getcwd(buffer.data(), buffer.size()) == nullptr) {
        if (errno != ERANGE) {
            return false;
        }
        buffer.resize(buffer.size() * 2);
    }
    cwd = buffer.data();
    return true;
}

// An absolute path with "." and ".." taken away lexically and repeated "/"
// made one; ".." at the root stays at the root, and a trailing "/" stays.
std::string Lexical(const std::string& path) {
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
    return full;
}

// Pushes the components of a path onto a stack, the first one on top.
void PushComponents(const std::string& path, std::vector<std::string>& pending) {
    std::size_t stop = path.size();
    while (stop > 0) {
        const std::size_t slash = path.rfind('/', stop - 1);
        const std::size_t start = slash == std::string::npos ? 0 : slash + 1;
        if (stop > start) {
            pending.push_back(path.substr(start, stop - start));
        }
        if (slash == std::string::npos) {
            break;
        }
        stop = slash;
    }
}

// The system's resolution of an absolute folder, one component at a time
// through descriptors, for folders too long for realpath: each link is
// read and its target put in its place, and ".." steps back over the
// resolved part, which holds no link.
bool ResolveStepByStep(const std::string& folder, std::string& resolved) {
    std::vector<std::string> pending;
    PushComponents(folder, pending);
    std::string prefix;  // empty: the root
    int dir = open("/", kStepFlags);
    int links = 0;
    while (dir >= 0 && !pending.empty()) {
        const std::string part = pending.back();
        pending.pop_back();
        if (part == ".") {
            continue;
        }
        int next = -1;
        if (part == "..") {
            if (prefix.empty()) {
                continue;  // the root's parent is the root
            }
            next = openat(dir, "..", kStepFlags);
            if (next >= 0) {
                prefix.erase(prefix.rfind('/'));
            }
        } else {
            char target[PATH_MAX];
            const ssize_t length = readlinkat(dir, part.c_str(), target, sizeof target);
            if (length >= 0) {
                if (++links > kMaxLinks || length == static_cast<ssize_t>(sizeof target)) {
                    ErrnoKeeper keep;
                    errno = links > kMaxLinks ? ELOOP : ENAMETOOLONG;
                    close(dir);
                    return false;
                }
                const std::string link(target, static_cast<std::size_t>(length));
                PushComponents(link, pending);
                if (link[0] == '/') {
                    next = open("/", kStepFlags);
                    prefix.clear();
                } else {
                    continue;  // from the same folder
                }
            } else if (errno == EINVAL) {  // no link: a folder, or not one
                next = openat(dir, part.c_str(), kStepFlags);
                if (next >= 0) {
                    prefix += '/';
                    prefix += part;
                }
            }
        }
        {
            ErrnoKeeper keep;
            close(dir);
        }
        dir = next;
    }
    if (dir < 0) {
        return false;
    }
    close(dir);
    resolved = prefix.empty() ? "/" : prefix;
    return true;
}

// The absolute path of a folder as the system resolves it: without links,
// "." or "..".
bool ResolveFolder(const std::string& folder, std::string& resolved) {
    if (folder.size() < PATH_MAX) {
        char* real = realpath(folder.c_str(), nullptr);
        if (real != nullptr) {
            resolved = real;
            std::free(real);
            return true;
        }
        if (errno != ENAMETOOLONG) {
            return false;
        }
    }
    return ResolveStepByStep(folder, resolved);
}

}  // namespace

namespace {

// The path the system reaches for an absolute path: its folder resolved,
// then its last component as given. False where the folder leads nowhere.
bool SystemPath(const std::string& path, std::string& out) {
    // The last component, and the folder it is in. A trailing "/", or a
    // last component of "." or "..", makes the whole path a folder.
    std::size_t end = path.size();
    while (end > 1 && path[end - 1] == '/') {
        --end;
    }
    const bool trailing = end < path.size();
    const std::size_t slash = path.rfind('/', end - 1);
    const std::string last = path.substr(slash + 1, end - slash - 1);
    const bool wholeFolder = trailing || last.empty() || last == "." || last == "..";
    const std::string folder =
        wholeFolder ? path.substr(0, end) : path.substr(0, slash == 0 ? 1 : slash);

    std::string resolved;
    if (!ResolveFolder(folder, resolved)) {
        return false;
    }
    if (wholeFolder) {
        out = trailing && resolved != "/" ? resolved + '/' : resolved;
    } else {
        out = (resolved == "/" ? std::string() : resolved) + '/' + last;
    }
    return true;
}

// Whether a path holds a ".." component.
bool HasParentStep(const std::string& path) {
    std::size_t start = 0;
    while (start <= path.size()) {
        std::size_t stop = path.find('/', start);
        if (stop == std::string::npos) {
            stop = path.size();
        }
        if (path.compare(start, stop - start, "..") == 0) {
            return true;
        }
        start = stop + 1;
    }
    return false;
}

// The system's reading of an absolute path whose folder leads nowhere: the
// longest leading folder that does lead somewhere, resolved, then the rest as
// given, read by its text ("lnk/../nodir/x.bmp" is the link's parent folder's
// "nodir/x.bmp", as the system would look for it). False where no leading
// folder resolves, or the folder fails for another reason than a missing
// component.
bool SystemPathOfMissing(const std::string& path, std::string& out) {
    if (errno != ENOENT && errno != ENOTDIR) {
        return false;
    }
    std::size_t cut = path.rfind('/');
    while (cut != std::string::npos && cut > 0) {
        cut = path.rfind('/', cut - 1);
        if (cut == std::string::npos) {
            break;
        }
        std::string resolved;
        const std::string folder = cut == 0 ? std::string("/") : path.substr(0, cut);
        if (ResolveFolder(folder, resolved)) {
            out = Lexical(resolved + path.substr(cut));
            return true;
        }
        if (errno != ENOENT && errno != ENOTDIR) {
            return false;
        }
    }
    return false;
}

}  // namespace

bool FullPath(std::string& out, const char* name) {
    if (name == nullptr || *name == '\0') {
        out = name != nullptr ? name : "";
        return Fail(ENOENT);
    }
    std::string path;
    if (name[0] != '/') {
        if (!WorkingDirectory(path)) {
            out = name;
            return false;
        }
        path += '/';
    }
    path += name;

    // The name made absolute, "." and ".." taken away by their text. Without
    // a "..", that path reaches the very file the system reaches through the
    // name, links and all, so the system is not asked.
    std::string lexical = Lexical(path);
    if (!HasParentStep(path)) {
        out = lexical;
        return true;
    }
    // A ".." that steps back over a link: the lexical path would lead
    // elsewhere, and the system's own reading is kept.
    std::string system;
    if (!SystemPath(path, system)) {
        // The folder leads nowhere: the system's reading as far as it goes,
        // for the messages; the open that follows goes to the name itself for
        // the system's error.
        const int missing = errno;
        if (!SystemPathOfMissing(path, out)) {
            out = lexical;
        }
        return Fail(missing);
    }
    std::string again;
    if (!SystemPath(lexical, again) || again != system) {
        out = system;
        return true;
    }
    out = lexical;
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

}  // namespace os
