/*
 * Holds one file-mapping handle from Create until it is closed. Create stores the handle, size and
 * name only after the system call has succeeded, so a failure leaves the object as it was. Close
 * keeps the handle when it fails, while CloseNoThrow always lets go of it; the destructor picks
 * between them by whether an exception is unwinding.
 */
#include "cFileMapping.h"

#include "FileErrors.h"
#include "OsFile.h"
#include "cFile.h"

cFileMapping::cFileMapping() : handle(os::kNullMapping), owned(false), maximumSize(0) {}

// The object counts as constructed once the delegated constructor returns, so the destructor runs
// if Create raises, and finds a null handle.
cFileMapping::cFileMapping(const cFile& file, std::uint32_t protection) : cFileMapping() {
    Create(file, protection, 0, false, nullptr, true);
}

cFileMapping::~cFileMapping() noexcept(false) {
    if (handle != os::kNullMapping && owned) {
        unwind.Unwinding() ? CloseNoThrow() : Close();
    }
}

bool cFileMapping::Create(const cFile& file, std::uint32_t protection, std::uint64_t maximumSize,
                          bool inheritable, const char* name, bool throwOnFailure) {
    return Create(file.GetHandle(), protection, maximumSize, inheritable, name, throwOnFailure);
}

bool cFileMapping::Create(os::FileHandle fileHandle, std::uint32_t protection,
                          std::uint64_t maximumSize, bool inheritable, const char* name,
                          bool throwOnFailure) {
    const os::MappingHandle created = os::CreateMapping(
        fileHandle, static_cast<os::Protection>(protection), maximumSize, inheritable, name);
    if (created == os::kNullMapping) {
        if (throwOnFailure) {
            // Nothing may disturb the last error code before this; a null name makes the message
            // one without a name.
            ThrowLastError(name);
        }
        return false;
    }
    this->maximumSize = maximumSize;
    handle = created;
    // A std::string must not be assigned from a null pointer, so an unnamed mapping clears the
    // text instead.
    if (name != nullptr) {
        this->name = name;
    } else {
        this->name.clear();
    }
    owned = true;
    return true;
}

void cFileMapping::Close() {
    if (handle == os::kNullMapping) {
        return;
    }
    if (!os::CloseMapping(handle)) {
        // The object keeps its handle, so its destructor tries once more.
        ThrowLastError(name.c_str());
    }
    maximumSize = 0;
    owned = false;
    handle = os::kNullMapping;
}

void cFileMapping::CloseNoThrow() noexcept {
    if (handle != os::kNullMapping) {
        os::CloseMapping(handle);
    }
    maximumSize = 0;
    owned = false;
    handle = os::kNullMapping;
}
