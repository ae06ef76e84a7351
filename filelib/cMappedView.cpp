/*
 * Holds the base address of one mapped view. Map obtains it from the platform layer, and a
 * non-null base is what marks the object as mapped. Unmap keeps the base when the system call
 * fails, while UnmapNoThrow forgets it whatever the result, which suits destruction during
 * unwinding.
 */
#include "cMappedView.h"

#include "FileErrors.h"
#include "OsFile.h"
#include "cFileMapping.h"

cMappedView::cMappedView() : base(nullptr), owned(false) {}

cMappedView::cMappedView(const cFileMapping& mapping, std::uint32_t access, std::uint64_t offset,
                         std::uint32_t size)
    : cMappedView() {
    // If this raises, the destructor still runs, because the delegated constructor has finished,
    // and a null base gives it nothing to release.
    Map(mapping, access, offset, size);
}

cMappedView::~cMappedView() noexcept(false) {
    if (base != nullptr && owned) {
        unwind.Unwinding() ? UnmapNoThrow() : Unmap();
    }
}

void cMappedView::Map(const cFileMapping& mapping, std::uint32_t access, std::uint64_t offset,
                      std::uint32_t size) {
    Map(mapping.GetHandle(), access, offset, size);
}

void cMappedView::Map(os::MappingHandle mappingHandle, std::uint32_t access, std::uint64_t offset,
                      std::uint32_t size) {
    base = os::MapView(mappingHandle, static_cast<os::ViewAccess>(access), offset, size);
    if (base == nullptr) {
        ThrowLastError(nullptr);
    }
    owned = true;
}

void cMappedView::Unmap() {
    if (base == nullptr) {
        return;
    }
    if (!os::UnmapView(base)) {
        // The object keeps its view, so its destructor tries once more.
        ThrowLastError(nullptr);
    }
    base = nullptr;
    owned = false;
}

void cMappedView::UnmapNoThrow() noexcept {
    if (base != nullptr) {
        os::UnmapView(base);
    }
    base = nullptr;
    owned = false;
}

// Asks the system each time instead of remembering the requested size, since a request of 0 means
// up to the mapping's end and says nothing about the length.
std::uint64_t cMappedView::GetSize() const {
    if (base == nullptr) {
        return 0;
    }
    std::uint64_t size = 0;
    if (!os::ViewSize(base, &size)) {
        ThrowLastError(nullptr);
    }
    return size;
}
