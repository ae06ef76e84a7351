#include "cFileStamp.h"

#include "FileErrors.h"
#include "OsFile.h"
#include "cFile.h"

cFileStamp::cFileStamp(const cFile& file) {
    if (!os::StampFile(file.GetHandle(), &stamp)) {
        ThrowLastError(file.GetFullPath().c_str());
    }
}

bool cFileStamp::operator==(const cFileStamp& other) const {
    const os::FileStamp& a = stamp;
    const os::FileStamp& b = other.stamp;
    return a.device == b.device && a.inode == b.inode && a.size == b.size &&
           a.changeSeconds == b.changeSeconds && a.changeNanoseconds == b.changeNanoseconds &&
           a.modifySeconds == b.modifySeconds && a.modifyNanoseconds == b.modifyNanoseconds;
}
