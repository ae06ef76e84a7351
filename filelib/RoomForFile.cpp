#include "RoomForFile.h"

#include "FileErrors.h"
#include "OsFile.h"

void EnsureRoomForFile(const char* fullPath, std::uint64_t size) {
    const std::uint32_t saved = os::LastError();
    if (!os::RoomForFile(fullPath, size)) {
        ThrowLastError(fullPath);
    }
    os::SetLastError(saved);
}
