#pragma once
// Turns a file name into the absolute path that the file object records.
//
// Windows: GetFullPathNameA against the current drive and directory, then the
// letter case corrected by the volume's rules (upper case on volumes that do
// not preserve case, the last component as stored on the volume).
// POSIX: the name made absolute against the physical working directory,
// with "." and ".." taken away by their text and its links kept as given,
// where that path leads to the very file an open of the name reaches; where
// it would not (a ".." that steps back over a link), the name's folder as
// the system resolves it, then its last component as given. The file itself
// need not exist. POSIX volumes preserve case and keep names as given, so
// nothing else changes. Only a name with a ".." is read by the system;
// where its folder leads nowhere, the result is false and out the system's
// reading as far as it goes (the longest leading folder that exists,
// resolved, then the rest by its text), a name for the messages.
//
// Returns false when a step fails; out then holds the name unchanged (or the
// full path, when only a later step failed). On Windows a path too long for
// the MAX_PATH buffers takes the failure branch: out is the name, unchanged.

#include <string>

bool MakeFullPath(std::string& out, const char* name);
