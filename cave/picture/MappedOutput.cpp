#include "MappedOutput.h"

#include <cstring>
#include <string>

#include "FileErrors.h"
#include "GuardMappedAccess.h"
#include "MakeFullPath.h"
#include "RoomForFile.h"
#include "cFile.h"
#include "cFileMapping.h"
#include "cMappedView.h"

namespace {

// Read and write access, no sharing, created or replaced (0x1012). The file
// library refuses, untouched, a file that a standard stream writes to.
constexpr std::uint32_t kOpenFlags =
    cFile::openCreate | cFile::openShareNone | cFile::openReadWrite;

struct Store {
    std::uint8_t* at;
    const void* bytes;
    std::size_t count;
};

void CopyBytes(void* context) noexcept {
    const Store& store = *static_cast<const Store*>(context);
    std::memcpy(store.at, store.bytes, store.count);
}

}  // namespace

std::uint8_t* CreateMappedOutput(cFile& file, cFileMapping& mapping, cMappedView& view,
                                 const char* name, std::uint32_t size) {
    // Before the open empties a file of that name: a run that cannot have
    // the room leaves the old file as it was.
    std::string fullPath;
    if (MakeFullPath(fullPath, name)) {
        EnsureRoomForFile(fullPath.c_str(), size);
    }
    if (!file.Open(name, kOpenFlags, false)) {
        if (file.RefusedStreams() != 0) {
            return nullptr;  // a standard stream's file, left as it was
        }
        ThrowLastError(file.GetFullPath().c_str());
    }
    // A writable mapping larger than the new, empty file grows the file to
    // exactly that size.
    mapping.Create(file, kPageReadWrite, size, false, nullptr, true);
    view.Map(mapping, kFileMapAllAccess, 0, 0);
    return static_cast<std::uint8_t*>(view.GetBase());
}

void CloseMappedOutput(cMappedView& view, cFileMapping& mapping, cFile& file) {
    view.Unmap();
    mapping.Close();
    file.Close();
}

void CloseMappedOutputNoThrow(cMappedView& view, cFileMapping& mapping, cFile& file) noexcept {
    view.UnmapNoThrow();
    mapping.CloseNoThrow();
    file.CloseNoThrow();
}

bool StoreGuarded(const cMappedView& view, std::uint8_t* at, const void* bytes, std::size_t count) {
    Store store{at, bytes, count};
    return GuardMappedAccess({&view}, CopyBytes, &store) == nullptr;
}
