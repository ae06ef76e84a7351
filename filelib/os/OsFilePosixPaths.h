#pragma once
// The POSIX backend's opens of a path (OsFilePosixPaths.cpp), for OpenFile.
// TruncateForCreateLocked keeps the registry's lock rules (OsFilePosixShare.h).

#include <sys/stat.h>
#include <sys/types.h>

#include <string>

#include "OsFile.h"
#include "OsFilePosixShare.h"

namespace os::posix {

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
// names another file).
bool TruncateForCreateLocked(Registry& registry, int fd, const std::string& path, bool full,
                             const FileKey& key, Access access);

}  // namespace os::posix
