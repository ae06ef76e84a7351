// The Windows backend's room for a new file: the free space of the volume
// that would hold it, in clusters. Windows has no file-size limit of a
// process.

#include "Backend.h"

#include <cstdint>
#include <string>

namespace os {

namespace {

// The folder of a path, with the separator that ends it: GetDiskFreeSpaceExA
// wants a folder, and a UNC one only with its trailing backslash ("C:\",
// "\\server\share\dir\"). "" for a path without a folder.
std::string FolderOf(const std::string& path) {
    const std::size_t separator = path.find_last_of("\\/");
    return separator == std::string::npos ? std::string() : path.substr(0, separator + 1);
}

// The path an open handle leads to, links followed, in its DOS form without
// the "\\?\" prefix that GetFinalPathNameByHandleA puts before it ("\\?\C:\..."
// is "C:\...", "\\?\UNC\server\..." is "\\server\..."); "" where it cannot
// be had.
std::string FinalPath(HANDLE file) {
    char buffer[MAX_PATH * 4];
    const DWORD length = ::GetFinalPathNameByHandleA(file, buffer, sizeof buffer,
                                                     FILE_NAME_NORMALIZED | VOLUME_NAME_DOS);
    if (length == 0 || length >= sizeof buffer) {
        return std::string();
    }
    std::string path(buffer, length);
    if (path.compare(0, 8, "\\\\?\\UNC\\") == 0) {
        return "\\" + path.substr(7);
    }
    if (path.compare(0, 4, "\\\\?\\") == 0) {
        return path.substr(4);
    }
    return path;
}

}  // namespace

bool RoomForFile(const char* fullPath, std::uint64_t size) {
    if (fullPath == nullptr || *fullPath == '\0') {
        return true;
    }
    // An existing file of the name, opened without access (which no share
    // mode refuses) through its links: the volume that counts is the one it
    // is on, and what it gives back is its allocation. A new file's volume is
    // its folder's.
    const HANDLE existing =
        ::CreateFileA(fullPath, 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                      OPEN_EXISTING, 0, nullptr);
    std::string folder;
    std::int64_t allocation = 0;
    if (existing != INVALID_HANDLE_VALUE) {
        folder = FolderOf(FinalPath(existing));
        FILE_STANDARD_INFO standard;
        if (::GetFileInformationByHandleEx(existing, FileStandardInfo, &standard,
                                           sizeof standard) &&
            !standard.Directory) {
            allocation = standard.AllocationSize.QuadPart;
        }
        ::CloseHandle(existing);
    }
    if (folder.empty()) {
        folder = FolderOf(fullPath);
    }
    // The count GetDiskFreeSpaceExA gives is what this caller may use,
    // quotas included.
    ULARGE_INTEGER available;
    if (folder.empty() || !::GetDiskFreeSpaceExA(folder.c_str(), &available, nullptr, nullptr)) {
        return true;  // no verdict: the open reports what it meets
    }
    // The volume hands out whole clusters: the new file takes as many as its
    // size needs, and the old file that create-always replaces gives back the
    // clusters it holds, its allocation, which a sparse or compressed file
    // makes smaller than its size. Where the cluster size cannot be had,
    // bytes stand for clusters.
    std::uint64_t cluster = 1;
    DWORD sectorsPerCluster = 0;
    DWORD bytesPerSector = 0;
    DWORD freeClusters = 0;
    DWORD totalClusters = 0;
    char root[MAX_PATH];
    if ((::GetDiskFreeSpaceA(folder.c_str(), &sectorsPerCluster, &bytesPerSector, &freeClusters,
                             &totalClusters) ||
         (::GetVolumePathNameA(folder.c_str(), root, sizeof root) &&
          ::GetDiskFreeSpaceA(root, &sectorsPerCluster, &bytesPerSector, &freeClusters,
                              &totalClusters))) &&
        sectorsPerCluster != 0 && bytesPerSector != 0) {
        cluster = static_cast<std::uint64_t>(sectorsPerCluster) * bytesPerSector;
    }
    const auto clusters = [cluster](std::uint64_t bytes) {
        return bytes / cluster + (bytes % cluster != 0 ? 1 : 0);
    };
    const std::uint64_t freed =
        allocation > 0 ? clusters(static_cast<std::uint64_t>(allocation)) : 0;
    if (clusters(size) > available.QuadPart / cluster + freed) {
        ::SetLastError(ERROR_DISK_FULL);
        return false;
    }
    return true;
}

}  // namespace os
