#include "filelib/cMappedView.h"

#include <exception>

#include "filelib/FileErrors.h"
#include "filelib/cFileMapping.h"
#include "filelib/os/OsFile.h"

cMappedView::cMappedView() : base(nullptr), owned(false) {}

cMappedView::cMappedView(const cFileMapping& mapping, std::uint32_t access, std::uint64_t offset,
                         std::uint32_t size)
    : cMappedView() {
    Map(mapping, access, offset, size);
}

cMappedView::~cMappedView() noexcept(false) {
    if (base != nullptr && owned) {
        if (std::uncaught_exceptions() > 0) {
            // Another exception is on its way: release without raising.
            os::UnmapView(base);
            base = nullptr;
            owned = false;
        } else {
            Unmap();
        }
    }
}

void cMappedView::Map(const cFileMapping& mapping, std::uint32_t access, std::uint64_t offset,
                      std::uint32_t size) {
    Map(mapping.GetHandle(), access, offset, size);
}

void cMappedView::Map(os::MappingHandle mappingHandle, std::uint32_t access, std::uint64_t offset,
                      std::uint32_t size) {
    base = os::MapView(mappingHandle, access, offset, size);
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
