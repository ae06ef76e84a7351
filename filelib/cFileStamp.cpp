/*
 * Takes a file's identity and change marks once, at construction, and answers later questions by
 * comparing them with another stamp or with a fresh look at a path.
 */
#include "cFileStamp.h"

#include "FileErrors.h"
#include "OsFile.h"
#include "cFile.h"

cFileStamp::cFileStamp(const cFile& file) {
    if (!os::StampFile(file.GetHandle(), &stamp)) {
        ThrowLastError(file.GetFullPath().c_str());
    }
}

bool cFileStamp::SameContents(const cFileStamp& other) const {
    const os::FileStamp& a = stamp;
    const os::FileStamp& b = other.stamp;
    // Link counts are left out, so adding a hard link does not count as a change of contents.
    return a.device == b.device && a.inode == b.inode && a.size == b.size &&
           a.modifySeconds == b.modifySeconds && a.modifyNanoseconds == b.modifyNanoseconds;
}

bool cFileStamp::IsNamedBy(const char* path) const {
    os::FileStamp named;
    // A stamp without links answers false before the path is examined.
    return stamp.links > 0 && os::StampPath(path, &named) && named.device == stamp.device &&
           named.inode == stamp.inode;
}
