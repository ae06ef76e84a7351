#pragma once
// Whether a file of a given size can be had at a path before anything is
// written there: the check that a program makes before a create-always open
// that would otherwise empty an existing file and only then find that its
// replacement does not fit.

#include <cstdint>

// Raises cFileException with the file library's error text of no file name
// (BuildErrorText), as the output's mapping would raise it, and the error the
// system gives when a file of size bytes cannot be written at fullPath: the
// process's file-size limit (POSIX ulimit -f: EFBIG, "File too large") or
// the free space of the file system the name leads to (through links, to
// wherever they lead; for a missing file, the folder it would be made in),
// counting the blocks an existing file of that name gives back when it is
// emptied (ENOSPC on POSIX; ERROR_DISK_FULL on Windows, in clusters) and the
// blocks a file system keeps back only where the system grants them to the
// process. Returns when there is room, and also when the room cannot be
// judged (nothing of the path can be examined): the open and the writes that
// follow then meet what they meet. The thread's last error is kept when it
// returns.
//
// The free space is a moment's measure: another program may take it before
// the file is written, and a file system may need a few blocks of its own
// beyond the file's data, so a write can still fail later; it then fails
// with the same error.
void EnsureRoomForFile(const char* fullPath, std::uint64_t size);
