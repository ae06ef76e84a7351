/*
 * Wraps one file handle and turns failed platform calls into exceptions that carry the recorded
 * path. Open decodes the flag word into a request, records the path before opening, and takes
 * ownership only once a handle comes back. The other operations work on that handle and raise
 * straight after a failure, while the last error code is still the failed call's. Closing clears
 * both handle and path, and the destructor closes only what the object owns.
 */
#include "cFile.h"

#include "FileErrors.h"
#include "MakeFullPath.h"
#include "OsFile.h"

namespace {

// Decodes the open-flag word into the platform's open request.
os::OpenRequest DecodeFlags(std::uint32_t flags) {
    // For example, 0x3022 asks for read and write access, shares reading, is inheritable, and
    // opens an existing file unchanged or creates a missing one.
    os::OpenRequest request;
    switch (flags & 0x3u) {
        case cFile::openRead:
            request.read = true;
            break;
        case cFile::openWrite:
            request.write = true;
            break;
        case cFile::openReadWrite:
            request.read = true;
            request.write = true;
            break;
        default:  // 3: neither read nor write access
            break;
    }
    // The sharing bits form one number, not separate switches: openShareWrite (0x30) contains the
    // bit of openShareRead (0x20) yet shares writing only.
    switch (flags & 0x70u) {
        case cFile::openShareRead:
            request.shareRead = true;
            break;
        case cFile::openShareWrite:
            request.shareWrite = true;
            break;
        case cFile::openShareReadWrite:
            request.shareRead = true;
            request.shareWrite = true;
            break;
        default:  // 0x00, openShareNone and 0x50-0x70 share nothing
            break;
    }
    request.inheritable = (flags & cFile::openNotInheritable) == 0;
    // openKeepExisting counts only together with openCreate; alone it still requires the file to
    // exist.
    if ((flags & cFile::openCreate) != 0) {
        request.disposition = (flags & cFile::openKeepExisting) != 0
                                  ? os::Disposition::OpenAlways
                                  : os::Disposition::CreateAlways;
    } else {
        request.disposition = os::Disposition::OpenExisting;
    }
    return request;
}

// Translates a seek origin into the platform layer's own.
os::SeekOrigin DecodeOrigin(std::uint32_t origin) {
    switch (origin) {
        case cFile::seekBegin:
            return os::SeekOrigin::Begin;
        case cFile::seekCurrent:
            return os::SeekOrigin::Current;
        case cFile::seekEnd:
            return os::SeekOrigin::End;
        // An unknown origin, such as 3, is passed on for the platform layer to refuse, so that
        // Seek raises instead of moving somewhere unintended.
        default:
            return os::SeekOrigin::Unknown;
    }
}

}  // namespace

cFile::cFile() : handle(os::kInvalidFileHandle), owned(false) {}

cFile::cFile(os::FileHandle handle) : handle(handle), owned(false) {}

// Delegating to the empty constructor completes the object first, so a raise from Open still runs
// the destructor, which finds no handle and does nothing.
cFile::cFile(const char* name, std::uint32_t flags) : cFile() { cFile::Open(name, flags, true); }

// Destructors are noexcept by default; without noexcept(false) a failed Close here would terminate
// the program instead of reaching the caller.
cFile::~cFile() noexcept(false) {
    if (handle != os::kInvalidFileHandle && owned) {
        unwind.Unwinding() ? cFile::CloseNoThrow() : cFile::Close();
    }
}

void cFile::Raise() const { ThrowLastError(fullPath.c_str()); }

bool cFile::Open(const char* name, std::uint32_t flags, bool throwOnFailure) {
    owned = false;
    handle = os::kInvalidFileHandle;

    fullPath.clear();
    std::string made;
    const bool madeFullPath = MakeFullPath(made, name);  // a failure leaves a usable text
    fullPath = made;

    os::OpenRequest request = DecodeFlags(flags);
    // Null tells the platform layer that no full path could be made, although fullPath still holds
    // a text for error messages.
    request.fullPath = madeFullPath ? fullPath.c_str() : nullptr;
    request.refusedStreams = &refusedStreams;
    const os::FileHandle opened = os::OpenFile(name, request);
    // The handle and ownership are still empty here, so a failed open leaves nothing for the
    // destructor to close.
    if (opened == os::kInvalidFileHandle) {
        if (throwOnFailure) {
            Raise();
        }
        return false;
    }
    handle = opened;
    owned = true;
    return true;
}

void cFile::Close() {
    bool failed = false;
    if (handle != os::kInvalidFileHandle) {
        failed = !os::CloseFile(handle);
    }
    // The handle is dropped even when the close failed, so neither the destructor nor a second
    // Close passes it to the system again.
    handle = os::kInvalidFileHandle;
    owned = false;
    if (failed) {
        // The error names the path as it stood before the close; the object
        // is closed and its path empty when the exception leaves. The swap
        // makes no system call, so the last error code is still the close's.
        std::string path;
        path.swap(fullPath);
        ThrowLastError(path.c_str());
    }
    fullPath.clear();
}

void cFile::CloseNoThrow() {
    if (handle != os::kInvalidFileHandle) {
        os::CloseFile(handle);
        handle = os::kInvalidFileHandle;
    }
    fullPath.clear();
}

cFile* cFile::Duplicate() {
    // The object is allocated before the handle is duplicated, so a failed allocation cannot leave
    // a duplicate handle without an owner.
    cFile* copy = new cFile(os::kInvalidFileHandle);
    os::FileHandle duplicate = os::kInvalidFileHandle;
    if (!os::DuplicateFile(handle, &duplicate)) {
        // The empty object's destruction makes no system call and freeing
        // its memory leaves the last error code alone.
        delete copy;
        ThrowLastError(fullPath.c_str());
    }
    copy->handle = duplicate;
    copy->owned = owned;
    return copy;
}

std::uint32_t cFile::Read(void* buffer, std::uint32_t count) {
    if (count == 0) {
        return 0;
    }
    std::uint32_t done = 0;
    if (!os::ReadFile(handle, buffer, count, &done)) {
        Raise();
    }
    return done;
}

void cFile::Write(const void* buffer, std::uint32_t count) {
    if (count == 0) {
        return;
    }
    std::uint32_t done = 0;
    if (!os::WriteFile(handle, buffer, count, &done)) {
        Raise();
    }
    // A short write is a success to the platform layer and sets no error code, so the message is
    // given as text instead of being taken from the last error.
    if (done < count) {
        ThrowFileText(fullPath.c_str(), "Disk full");
    }
}

void cFile::Flush() {
    // Without a file there is nothing to flush, and the call returns quietly.
    if (handle != os::kInvalidFileHandle && !os::FlushFile(handle)) {
        Raise();
    }
}

std::uint32_t cFile::GetPosition() {
    std::uint32_t position = 0;
    if (!os::SeekFile(handle, 0, os::SeekOrigin::Current, &position)) {
        Raise();
    }
    return position;
}

std::uint32_t cFile::Seek(std::int32_t offset, std::uint32_t origin) {
    std::uint32_t position = 0;
    if (!os::SeekFile(handle, offset, DecodeOrigin(origin), &position)) {
        Raise();
    }
    return position;
}

// Measures by seeking to the end and back: at position 10 of a 100-byte file it returns 100 and
// leaves the position at 10. A raise from the last seek leaves the position at the end.
std::uint32_t cFile::GetLength() {
    const std::uint32_t position = Seek(0, seekCurrent);
    const std::uint32_t length = Seek(0, seekEnd);
    Seek(static_cast<std::int32_t>(position), seekBegin);
    return length;
}

// The platform call ends the file at the current position, so the seek must come first; afterwards
// the position stays at the new end.
void cFile::SetLength(std::uint32_t length) {
    Seek(static_cast<std::int32_t>(length), seekBegin);
    if (!os::SetEndOfFile(handle)) {
        Raise();
    }
}

void cFile::Lock(std::uint32_t offset, std::uint32_t count) {
    if (!os::LockRange(handle, offset, count)) {
        Raise();
    }
}

void cFile::Unlock(std::uint32_t offset, std::uint32_t count) {
    if (!os::UnlockRange(handle, offset, count)) {
        Raise();
    }
}

std::string cFile::GetFullPath() const { return fullPath; }

void cFile::SetFullPath(const std::string& path) { fullPath = path; }

std::string cFile::GetFileName() const { return os::FindFileName(fullPath.c_str()); }

// Falls back to the last component of the path when the system supplies no title.
std::string cFile::GetFileTitle() const {
    std::string title;
    if (os::FileTitle(fullPath.c_str(), title)) {
        return title;
    }
    return os::FindFileName(fullPath.c_str());
}
