/*
 * Passes the name straight to the platform layer's standard-output check.
 */
#include "NamesStandardOutput.h"

#include "OsFile.h"

bool NamesStandardOutput(const char* name) { return os::IsStandardOutput(name); }
