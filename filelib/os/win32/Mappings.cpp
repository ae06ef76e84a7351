// The Windows backend's mappings and views: CreateFileMappingA,
// MapViewOfFile and UnmapViewOfFile, and the size a view holds.

#include "Backend.h"

#include <cstdint>

namespace os {

using namespace win32;

MappingHandle CreateMapping(FileHandle file, Protection protection, std::uint64_t maximumSize,
                            bool inheritable, const char* name) {
    if (RefuseNoFile(file)) {
        return kNullMapping;
    }
    // The protection goes to the system as the caller gave it: copy-on-write
    // (PAGE_WRITECOPY), executable and section flags included, and a value
    // the system does not know fails there (ERROR_INVALID_PARAMETER).
    // Failure is a null handle, not INVALID_HANDLE_VALUE. Size 0 means the
    // file's current length, and an empty file then fails with
    // ERROR_FILE_INVALID (1006). A PAGE_READWRITE mapping larger than the
    // file extends the file to that size at once, zero-filled. A name that
    // already belongs to a mapping returns that object, with
    // ERROR_ALREADY_EXISTS as the last error, instead of a new one.
    SECURITY_ATTRIBUTES attributes = MakeSecurityAttributes(inheritable);
    HANDLE mapping = ::CreateFileMappingA(
        ToHandle(file), &attributes, static_cast<DWORD>(protection),
        static_cast<DWORD>(maximumSize >> 32), static_cast<DWORD>(maximumSize & 0xFFFFFFFFu), name);
    return FromHandle(mapping);
}

bool CloseMapping(MappingHandle mapping) {
    // Views already mapped stay valid after their mapping is closed; the
    // mapping object lives on until the last view is unmapped.
    return ::CloseHandle(ToHandle(mapping)) != FALSE;
}

void* MapView(MappingHandle mapping, ViewAccess access, std::uint64_t offset, std::uint32_t size) {
    // The access goes to the system as the caller gave it (FILE_MAP_WRITE,
    // FILE_MAP_COPY and the rest); one the mapping's protection does not
    // allow fails there with ERROR_ACCESS_DENIED. The offset must be a
    // multiple of the allocation granularity (64 KiB), else
    // ERROR_MAPPED_ALIGNMENT; size 0 runs to the end of the mapping.
    return ::MapViewOfFile(ToHandle(mapping), static_cast<DWORD>(access),
                           static_cast<DWORD>(offset >> 32),
                           static_cast<DWORD>(offset & 0xFFFFFFFFu), size);
}

bool UnmapView(void* base) {
    // Dirty pages are written back lazily; UnmapViewOfFile does not flush.
    return ::UnmapViewOfFile(base) != FALSE;
}

bool ViewSize(const void* base, std::uint64_t* size) {
    // VirtualQuery describes runs of pages with equal attributes; the view is
    // every run that belongs to the allocation starting at base.
    MEMORY_BASIC_INFORMATION info;
    if (::VirtualQuery(base, &info, sizeof info) == 0) {
        return false;
    }
    if (info.Type != MEM_MAPPED || info.AllocationBase != base) {
        ::SetLastError(ERROR_INVALID_ADDRESS);  // not the start of a view
        return false;
    }
    std::uint64_t total = 0;
    const char* at = static_cast<const char*>(base);
    while (::VirtualQuery(at, &info, sizeof info) != 0 && info.AllocationBase == base) {
        total += info.RegionSize;
        at += info.RegionSize;
    }
    *size = total;
    return true;
}

}  // namespace os
