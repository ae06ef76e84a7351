/*
 * Forwards to the platform layer's FullPath, keeping platform headers away from callers.
 */
#include "MakeFullPath.h"

#include "OsFile.h"

bool MakeFullPath(std::string& out, const char* name) { return os::FullPath(out, name); }
