// The Windows backend's paths: the full path of a name as the volume
// stores it, the file name of a path and its title.

#include "Backend.h"

#include <commdlg.h>
#include <shlwapi.h>

#include <cstring>
#include <string>

namespace os {

using namespace win32;

namespace {

// The length of a C string, or `limit` when none of its first `limit` bytes
// is the terminating zero (strnlen is not in C++17's standard library).
std::size_t BoundedLength(const char* text, std::size_t limit) {
    const void* end = std::memchr(text, '\0', limit);
    return end != nullptr ? static_cast<std::size_t>(static_cast<const char*>(end) - text) : limit;
}

}  // namespace

bool FullPath(std::string& out, const char* name) {
    // Every buffer is MAX_PATH bytes, the terminating zero included. A path
    // that does not fit is never cut short or left unterminated: it takes the
    // failure branch, with out holding the name unchanged and the last error
    // ERROR_FILENAME_EXCED_RANGE.
    const auto tooLong = [&out, name]() {
        out = name;
        ::SetLastError(ERROR_FILENAME_EXCED_RANGE);
        return false;
    };

    // 1. The absolute path, against the current drive and directory. When
    // the buffer is too small GetFullPathNameA does not fail: it returns the
    // size it would need, the terminating zero counted, and writes nothing.
    // On success it returns the length without the zero, so any result of
    // MAX_PATH or more means "did not fit". filePart points at the last
    // component inside `full`, or is null when the path ends in a separator.
    // Wine fails an empty name without setting the last error, hence the
    // clearing and the stand-in.
    char full[MAX_PATH];
    char* filePart = nullptr;
    ::SetLastError(NO_ERROR);
    const DWORD length = ::GetFullPathNameA(name, MAX_PATH, full, &filePart);
    if (length == 0) {
        if (::GetLastError() == NO_ERROR) {
            ::SetLastError(ERROR_INVALID_NAME);
        }
        out = name;
        return false;
    }
    if (length >= MAX_PATH) {
        return tooLong();
    }

    // 2. The root of the path: "C:\" or "\\server\share".
    char root[MAX_PATH];
    std::memcpy(root, full, length + 1);
    if (!::PathStripToRootA(root)) {
        // A shell string function: it sets no last error of its own.
        out = full;
        ::SetLastError(ERROR_INVALID_NAME);
        return false;
    }

    // 3. GetVolumeInformationA wants a trailing backslash on a UNC root, which
    // PathStripToRootA leaves off ("C:\" keeps its own).
    if (::PathIsUNCA(root)) {
        const std::size_t rootLength = std::strlen(root);
        if (rootLength + 2 > MAX_PATH) {
            return tooLong();
        }
        root[rootLength] = '\\';
        root[rootLength + 1] = '\0';
    }

    // 4. The volume's flags. The component length must be received, though
    // it is not used. Wine refuses every UNC root here (ERROR_DIR_NOT_ROOT),
    // so under Wine a UNC name ends in this failure branch.
    DWORD maximumComponentLength = 0;
    DWORD flags = 0;
    if (!::GetVolumeInformationA(root, nullptr, 0, nullptr, &maximumComponentLength, &flags,
                                 nullptr, 0)) {
        out = full;
        return false;
    }

    // 5. A volume that does not preserve case stores every name in upper
    // case. CharUpperA converts in the thread's ANSI code page, in place. It
    // treats its argument as a single character when the pointer's high
    // word is zero; a stack buffer never lies in the first 64 KiB, so the
    // string form is what runs.
    if ((flags & FILE_CASE_PRESERVED_NAMES) == 0) {
        ::CharUpperA(full);
    }

    // 6. A volume that keeps names in Unicode needs no correction.
    if ((flags & FILE_UNICODE_ON_DISK) != 0) {
        out = full;
        return true;
    }

    // 7. Otherwise the last component becomes the name as the volume stores
    // it: the long name in its stored letter case, even when the caller
    // gave the short 8.3 alias or other letter case. The search uses the
    // caller's name, not the full path; a name with wildcards finds its
    // first match. The stored name may be longer than the component it
    // replaces, so it is copied only when it fits in what is left of `full`;
    // lstrcpyA itself checks nothing (and swallows access faults).
    WIN32_FIND_DATAA found;
    HANDLE search = ::FindFirstFileA(name, &found);
    if (search != INVALID_HANDLE_VALUE) {
        ::FindClose(search);
        if (filePart != nullptr) {
            const std::size_t room = MAX_PATH - static_cast<std::size_t>(filePart - full);
            if (BoundedLength(found.cFileName, sizeof found.cFileName) >= room) {
                return tooLong();
            }
            ::lstrcpyA(filePart, found.cFileName);
        }
    }
    out = full;
    return true;
}

const char* FindFileName(const char* path) { return ::PathFindFileNameA(path); }

bool FileTitle(const char* path, std::string& title) {
    // GetFileTitleA returns 0 on success, the size it needs when the buffer
    // is too small, and a negative value for a name it refuses (wildcards,
    // an empty name, a trailing separator); its result is a 16-bit value.
    // The title is the shell's display form of the name, which leaves out
    // the extension when the user's settings hide extensions.
    char buffer[MAX_PATH];
    if (::GetFileTitleA(path, buffer, MAX_PATH) != 0) {
        return false;
    }
    buffer[MAX_PATH - 1] = '\0';
    title = buffer;
    return true;
}

}  // namespace os
