#include "filelib/MakeFullPath.h"

#include "filelib/os/OsFile.h"

bool MakeFullPath(std::string& out, const char* name) { return os::FullPath(out, name); }
