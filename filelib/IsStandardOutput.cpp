/*
 * Asks the platform layer about the open handle and raises an error naming the file when that
 * check fails.
 */
#include "IsStandardOutput.h"

#include "FileErrors.h"
#include "OsFile.h"
#include "cFile.h"

bool IsStandardOutput(const cFile& file) {
    bool same = false;
    if (!os::IsStandardOutputFile(file.GetHandle(), &same)) {
        ThrowLastError(file.GetFullPath().c_str());
    }
    return same;
}
