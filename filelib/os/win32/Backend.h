#pragma once
// The Windows backend's one internal header: the map of its units, and what
// they share (the platform's own header, the handle conversions, the refusal
// of the "no file" value, the security attributes of a new object, the
// stamp of an open handle).
//
// The file library's platform layer over Win32, in its 8-bit ("A") forms.
// Each function of the units is one Win32 call (or, for FullPath, the short
// fixed sequence of calls that makes a full path), with the arguments the
// classes above rely on. The comments are about the traps of those calls:
// the places where Win32 does something other than what the call's name
// suggests, and what this layer does about it.
//
// The backend's units, all in this folder, each giving the calls of
// OsFile.h for one concern, named as their POSIX counterparts:
// - Errors.cpp          the last error and the system's description of it
// - Files.cpp           opens and files: open, close, duplicate, read, write,
//                       flush, positions, the end of a file, byte-range locks
// - Mappings.cpp        mappings and views: CreateMapping, MapView,
//                       UnmapView and the size a view holds
// - Paths.cpp           full paths, file names and titles
// - FaultGuard.cpp      the guard around work on mapped views
// - Stamps.cpp          the stamps of open files and of paths
// - StandardStreams.cpp which of the process's standard streams write to a file
// - RoomForFile.cpp     the free space for a new file
// - TestSeams.cpp       the seams' hook, which this backend does not call
// - WriteSignals.cpp    the signals of failed writes: none on Windows
//
// Windows decides share modes itself, so there is no registry here.
// The internal parts live in os::win32.
//
// Handles cross the interface as std::intptr_t. A HANDLE is a pointer-sized
// value, so the round trip through intptr_t is exact, and the "no file" value
// -1 is INVALID_HANDLE_VALUE bit for bit.

#include <cstdint>

#include "OsFile.h"

#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>

namespace os::win32 {

inline HANDLE ToHandle(std::intptr_t value) { return reinterpret_cast<HANDLE>(value); }

inline std::intptr_t FromHandle(HANDLE handle) { return reinterpret_cast<std::intptr_t>(handle); }

// INVALID_HANDLE_VALUE, the "no file" value, is also the pseudo-handle that
// GetCurrentProcess() returns. Most calls reject it as a file (ReadFile,
// SetFilePointer and LockFile fail with ERROR_INVALID_HANDLE), but three take
// it happily: CloseHandle "closes" the pseudo-handle and reports success,
// DuplicateHandle hands back a real handle to this process, and
// CreateFileMappingA makes a mapping backed by the paging file instead of a
// file. None of that is a file operation, so those three refuse it here, the
// way a closed descriptor is refused on POSIX.
inline bool RefuseNoFile(FileHandle file) {
    if (file != kInvalidFileHandle) {
        return false;
    }
    ::SetLastError(ERROR_INVALID_HANDLE);
    return true;
}

inline SECURITY_ATTRIBUTES MakeSecurityAttributes(bool inheritable) {
    // nLength is the size of the record in this process's ABI: 12 bytes in a
    // 32-bit process, 24 in a 64-bit one. No security descriptor: the
    // object gets the default one of the process's token.
    SECURITY_ATTRIBUTES attributes;
    attributes.nLength = sizeof attributes;
    attributes.lpSecurityDescriptor = nullptr;
    attributes.bInheritHandle = inheritable ? TRUE : FALSE;
    return attributes;
}

// The stamp of an open handle (Stamps.cpp). Only a disk file has an
// identity, a size and times; a pipe, a console or a device is just not
// regular.
bool StampHandle(HANDLE handle, FileStamp* stamp);

}  // namespace os::win32
