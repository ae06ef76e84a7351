#include "RoomForFile.h"

#include "FileErrors.h"
#include "OsFile.h"

void EnsureRoomForFile(const char* fullPath, std::uint64_t size) {
    const std::uint32_t saved = os::LastError();
    if (!os::RoomForFile(fullPath, size)) {
        ThrowLastError(nullptr);  // the mapping's error, which has no file name
    }
    os::SetLastError(saved);
}
