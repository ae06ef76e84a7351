#pragma once
// cMappedView: one view of a file mapping, the address at which the file's
// bytes appear in memory.

#include <cstdint>

#include "FileHandles.h"
#include "UnwindState.h"

class cFileMapping;

// Whether a view is a copy of the file's bytes, made whole when the view is
// mapped, rather than the file's own pages read in as they are touched:
// Emscripten's in-memory file system has no pages to share, so there a view
// costs its whole length at once, and a reader maps only what it reads.
#ifdef __EMSCRIPTEN__
constexpr bool kViewsAreCopies = true;
#else
constexpr bool kViewsAreCopies = true;
#endif

// View access rights (the Win32 values).
constexpr std::uint32_t kFileMapRead = 0x0004;        // FILE_MAP_READ
constexpr std::uint32_t kFileMapAllAccess = 0xF001F;  // FILE_MAP_ALL_ACCESS

class cMappedView {
public:
    // No view.
    cMappedView();
    // Maps a view; a failure leaves the constructor as cFileException.
    cMappedView(const cFileMapping& mapping, std::uint32_t access, std::uint64_t offset,
                std::uint32_t size);

    cMappedView(const cMappedView&) = delete;
    cMappedView& operator=(const cMappedView&) = delete;

    virtual ~cMappedView() noexcept(false);

    // size 0: from offset to the end of the mapping. Always raises on failure.
    void Map(const cFileMapping& mapping, std::uint32_t access, std::uint64_t offset,
             std::uint32_t size);
    void Map(os::MappingHandle mappingHandle, std::uint32_t access, std::uint64_t offset,
             std::uint32_t size);
    void Unmap();
    // Unmap for a failure path: releases the view and never raises.
    void UnmapNoThrow() noexcept;

    // The address of the view's first byte; nullptr when nothing is mapped.
    void* GetBase() const { return base; }
    // The number of bytes the view holds from its base on (0 without a
    // view), as the system has it: the bytes that were really mapped, which
    // may be fewer than the file had when it was measured (Windows counts
    // whole pages). Raises cFileException (no name) when the system cannot
    // tell.
    std::uint64_t GetSize() const;
    bool IsOwned() const { return owned; }

private:
    void* base;
    bool owned;
    UnwindState unwind;
};
