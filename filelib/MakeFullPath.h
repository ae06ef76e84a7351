#pragma once
// Turns a file name into the absolute path that the file object records.
//
// Windows: GetFullPathNameA against the current drive and directory, then the
// letter case corrected by the volume's rules (upper case on volumes that do
// not preserve case, the last component as stored on the volume).
// POSIX: the path made absolute against the working directory and lexically
// normalised ("." and ".." components, repeated "/"), without resolving
// symbolic links or checking that the file exists. POSIX volumes preserve
// case and keep names as given, so nothing else changes.
//
// Returns false when a step fails; out then holds the name unchanged (or the
// full path, when only a later step failed). A path too long for the
// platform's buffers takes the failure branch: out is the name, unchanged.

#include <string>

bool MakeFullPath(std::string& out, const char* name);
