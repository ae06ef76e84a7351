// The Windows backend's room for a new file: the free space of the volume
// that would hold it. Windows has no file-size limit of a process.

#include "Backend.h"

#include <cstdint>
#include <string>

namespace os {

bool RoomForFile(const char* fullPath, std::uint64_t size) {
    if (fullPath == nullptr || *fullPath == '\0') {
        return true;
    }
    // GetDiskFreeSpaceExA wants a folder, and a UNC one only with its
    // trailing backslash: the folder is kept with the separator that ends
    // it ("C:\", "\\server\share\dir\"). The count it gives is what this
    // caller may use, quotas included.
    const std::string path = fullPath;
    const std::size_t separator = path.find_last_of("\\/");
    if (separator == std::string::npos) {
        return true;
    }
    const std::string folder = path.substr(0, separator + 1);
    ULARGE_INTEGER available;
    if (!::GetDiskFreeSpaceExA(folder.c_str(), &available, nullptr, nullptr)) {
        return true;  // no verdict: the open reports what it meets
    }
    // An existing file that create-always replaces gives back its size.
    // Its allocation is in whole clusters, as the new file's is, so the
    // two sizes compare as they stand.
    std::uint64_t freed = 0;
    WIN32_FILE_ATTRIBUTE_DATA existing;
    if (::GetFileAttributesExA(fullPath, GetFileExInfoStandard, &existing) &&
        (existing.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) == 0) {
        freed = (static_cast<std::uint64_t>(existing.nFileSizeHigh) << 32) | existing.nFileSizeLow;
    }
    if (size > available.QuadPart + freed) {
        ::SetLastError(ERROR_DISK_FULL);
        return false;
    }
    return true;
}

}  // namespace os
