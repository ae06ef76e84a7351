#pragma once
// The file library's internal platform layer: every operating-system call
// that cFile, cFileMapping, cMappedView and the error helpers make goes
// through this interface. There is one implementation file per platform
// (OsFilePosix.cpp, OsFileWin32.cpp); nothing above this layer includes a
// platform header.
//
// Conventions, the same on both platforms:
// - A call that fails returns false (or the "none" value of its result type)
//   and leaves the thread's last error code set for LastError(); nothing in
//   between may change it. Cleanup done on a failure path restores it.
// - Every call is a thin stand-in for the Win32 call named beside it, with the
//   effects that the classes above rely on.

#include <cstdint>
#include <string>

#include "FileHandles.h"

namespace os {

// How CreateFileA treats an existing or missing file.
enum class Disposition {
    OpenExisting,  // OPEN_EXISTING: the file must exist
    CreateAlways,  // CREATE_ALWAYS: create, or truncate an existing file
    OpenAlways,    // OPEN_ALWAYS: create, or open an existing file unchanged
};

// The decoded open flags of cFile::Open.
struct OpenRequest {
    bool read = false;        // GENERIC_READ
    bool write = false;       // GENERIC_WRITE
    bool shareRead = false;   // FILE_SHARE_READ
    bool shareWrite = false;  // FILE_SHARE_WRITE
    bool inheritable = true;  // bInheritHandle of the security attributes
    Disposition disposition = Disposition::OpenExisting;
    // The full path that MakeFullPath made of the name, or null where it
    // could not. Windows opens the name itself (CreateFileA normalises it
    // the same way); POSIX opens this path, so that the path printed is the
    // file opened.
    const char* fullPath = nullptr;
};

// Where a seek counts from (FILE_BEGIN, FILE_CURRENT, FILE_END). The classes
// above translate their own numbers; a number they do not know arrives as
// Unknown, which every backend refuses as an invalid argument.
enum class SeekOrigin { Begin, Current, End, Unknown };

// The page protection of a mapping (PAGE_READONLY, PAGE_READWRITE). Only a
// read-write mapping may be larger than its file, and it grows the file.
enum class Protection { ReadOnly, ReadWrite, Unknown };

// The access of a view (FILE_MAP_READ, FILE_MAP_ALL_ACCESS). A read-write
// view is shared: its stores reach the file.
enum class ViewAccess { Read, ReadWrite, Unknown };

// GetLastError / errno: the calling thread's last error code.
std::uint32_t LastError();

// FormatMessageA / strerror_r: the system's description of an error code,
// unchanged (a trailing line break stays). False when the system has none.
bool DescribeError(std::uint32_t code, std::string& description);

// CreateFileA. Returns kInvalidFileHandle on failure. Share modes are
// enforced between every two opens of the same file.
FileHandle OpenFile(const char* name, const OpenRequest& request);

// CloseHandle of a file.
bool CloseFile(FileHandle file);

// DuplicateHandle within this process, same access, not inheritable.
bool DuplicateFile(FileHandle file, FileHandle* duplicate);

// ReadFile: *done is the count read, 0 at the end of the file.
bool ReadFile(FileHandle file, void* buffer, std::uint32_t count, std::uint32_t* done);

// WriteFile: *done is the count written; success with *done < count is a
// short write (the disk is full).
bool WriteFile(FileHandle file, const void* buffer, std::uint32_t count, std::uint32_t* done);

// FlushFileBuffers.
bool FlushFile(FileHandle file);

// SetFilePointer without a high part: fails when the new position does not
// fit in 32 bits, is negative, or the origin is unknown; the position is then
// unchanged.
bool SeekFile(FileHandle file, std::int32_t offset, SeekOrigin origin, std::uint32_t* position);

// SetEndOfFile: the file ends at the current position.
bool SetEndOfFile(FileHandle file);

// LockFile / UnlockFile: non-blocking exclusive byte-range locks between
// opens; a range another open holds fails at once.
bool LockRange(FileHandle file, std::uint32_t offset, std::uint32_t count);
bool UnlockRange(FileHandle file, std::uint32_t offset, std::uint32_t count);

// MakeFullPath: the absolute, normalised, case-corrected path of a name.
// False (with out holding the name unchanged, or the full path where only a
// later step failed) when a step fails.
bool FullPath(std::string& out, const char* name);

// PathFindFileNameA: the start of the last component of a path.
const char* FindFileName(const char* path);

// GetFileTitleA: true (and the title) when it returns 0.
bool FileTitle(const char* path, std::string& title);

// CreateFileMappingA. Returns kNullMapping on failure. With maximumSize 0
// the mapping covers the whole file (an empty file fails); a read-write
// mapping larger than the file grows the file to exactly that size.
MappingHandle CreateMapping(FileHandle file, Protection protection, std::uint64_t maximumSize,
                            bool inheritable, const char* name);

// CloseHandle of a mapping.
bool CloseMapping(MappingHandle mapping);

// MapViewOfFile: a shared view; size 0 runs to the end of the mapping.
// Returns nullptr on failure.
void* MapView(MappingHandle mapping, ViewAccess access, std::uint64_t offset, std::uint32_t size);

// UnmapViewOfFile.
bool UnmapView(void* base);

}  // namespace os
