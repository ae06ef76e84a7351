// The Windows backend's room for a new file: the free space of the volume
// that would hold it, in clusters. Windows has no file-size limit of a
// process.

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
    // The volume hands out whole clusters: the new file takes as many as its
    // size needs, and the old file that create-always replaces gives back the
    // clusters it holds. What it holds is its allocation, which a sparse or
    // compressed file makes smaller than its size (its AllocationSize, read
    // through an open without access, which no share mode refuses). Where
    // the cluster size cannot be had, bytes stand for clusters.
    std::uint64_t cluster = 1;
    DWORD sectorsPerCluster = 0;
    DWORD bytesPerSector = 0;
    DWORD freeClusters = 0;
    DWORD totalClusters = 0;
    char root[MAX_PATH];
    if ((::GetDiskFreeSpaceA(folder.c_str(), &sectorsPerCluster, &bytesPerSector, &freeClusters,
                             &totalClusters) ||
         (::GetVolumePathNameA(fullPath, root, sizeof root) &&
          ::GetDiskFreeSpaceA(root, &sectorsPerCluster, &bytesPerSector, &freeClusters,
                              &totalClusters))) &&
        sectorsPerCluster != 0 && bytesPerSector != 0) {
        cluster = static_cast<std::uint64_t>(sectorsPerCluster) * bytesPerSector;
    }
    const auto clusters = [cluster](std::uint64_t bytes) {
        return bytes / cluster + (bytes % cluster != 0 ? 1 : 0);
    };
    std::uint64_t freed = 0;
    const HANDLE existing =
        ::CreateFileA(fullPath, 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                      OPEN_EXISTING, 0, nullptr);
    if (existing != INVALID_HANDLE_VALUE) {
        FILE_STANDARD_INFO standard;
        if (::GetFileInformationByHandleEx(existing, FileStandardInfo, &standard,
                                           sizeof standard) &&
            !standard.Directory && standard.AllocationSize.QuadPart > 0) {
            freed = clusters(static_cast<std::uint64_t>(standard.AllocationSize.QuadPart));
        }
        ::CloseHandle(existing);
    }
    if (clusters(size) > available.QuadPart / cluster + freed) {
        ::SetLastError(ERROR_DISK_FULL);
        return false;
    }
    return true;
}

}  // namespace os
