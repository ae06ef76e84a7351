// The Windows backend's stamps of files that other programs may change
// while a run has them: the stamp of an open handle and of a path.
//
// On Windows the share modes are mandatory: while a run holds the dump
// (FILE_SHARE_READ only) nobody can open it for writing, and while it holds
// the output (no sharing) nobody can open it at all; a file with a mapped
// view cannot be made shorter either (SetEndOfFile fails with
// ERROR_USER_MAPPED_FILE). What POSIX needs these calls for thus cannot
// happen to local files here; they are provided for the same effects, cheaply.

#include "Backend.h"

#include <cstdint>

namespace os {

using namespace win32;

namespace {

std::int64_t Seconds(std::int64_t ticks) { return ticks / 10000000; }
std::int64_t Nanoseconds(std::int64_t ticks) { return ticks % 10000000 * 100; }

}  // namespace

bool win32::StampHandle(HANDLE handle, FileStamp* stamp) {
    *stamp = FileStamp{};
    ::SetLastError(ERROR_SUCCESS);
    const DWORD type = ::GetFileType(handle);
    if (type == FILE_TYPE_UNKNOWN && ::GetLastError() != ERROR_SUCCESS) {
        return false;
    }
    if (type != FILE_TYPE_DISK) {
        return true;
    }
    BY_HANDLE_FILE_INFORMATION info;
    if (!::GetFileInformationByHandle(handle, &info)) {
        return false;
    }
    const std::int64_t written = static_cast<std::int64_t>(
        (static_cast<std::uint64_t>(info.ftLastWriteTime.dwHighDateTime) << 32) |
        info.ftLastWriteTime.dwLowDateTime);
    stamp->device = info.dwVolumeSerialNumber;
    stamp->inode = (static_cast<std::uint64_t>(info.nFileIndexHigh) << 32) | info.nFileIndexLow;
    stamp->size = (static_cast<std::uint64_t>(info.nFileSizeHigh) << 32) | info.nFileSizeLow;
    stamp->modifySeconds = Seconds(written);
    stamp->modifyNanoseconds = Nanoseconds(written);
    stamp->links = info.nNumberOfLinks;
    stamp->regular = (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) == 0;
    return true;
}

bool StampFile(FileHandle file, FileStamp* stamp) {
    if (RefuseNoFile(file)) {
        return false;
    }
    return StampHandle(ToHandle(file), stamp);
}

bool StampPath(const char* path, FileStamp* stamp) {
    // An open without access only reads attributes, which no share mode
    // refuses, so it works on a file held without sharing too; backup
    // semantics lets it open a folder.
    HANDLE handle = ::CreateFileA(path, 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                  nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (handle == INVALID_HANDLE_VALUE) {
        return false;
    }
    const bool stamped = StampHandle(handle, stamp);
    const DWORD error = ::GetLastError();
    ::CloseHandle(handle);
    ::SetLastError(error);
    return stamped;
}

}  // namespace os
