// The file library's platform layer over Win32, in its 8-bit ("A") forms.
//
// Each function below is one Win32 call (or, for FullPath, the short fixed
// sequence of calls that makes a full path), with the arguments the classes
// above rely on. The comments are about the traps of those calls:
// the places where Win32 does something other than what the call's name
// suggests, and what this layer does about it.
//
// Handles cross the interface as std::intptr_t. A HANDLE is a pointer-sized
// value, so the round trip through intptr_t is exact, and the "no file" value
// -1 is INVALID_HANDLE_VALUE bit for bit.

#include "OsFile.h"

#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>

#include <commdlg.h>
#include <shlwapi.h>

#include <cstring>

namespace os {

namespace {

HANDLE ToHandle(std::intptr_t value) { return reinterpret_cast<HANDLE>(value); }

std::intptr_t FromHandle(HANDLE handle) { return reinterpret_cast<std::intptr_t>(handle); }

// INVALID_HANDLE_VALUE, the "no file" value, is also the pseudo-handle that
// GetCurrentProcess() returns. Most calls reject it as a file (ReadFile,
// SetFilePointer and LockFile fail with ERROR_INVALID_HANDLE), but three take
// it happily: CloseHandle "closes" the pseudo-handle and reports success,
// DuplicateHandle hands back a real handle to this process, and
// CreateFileMappingA makes a mapping backed by the paging file instead of a
// file. None of that is a file operation, so those three refuse it here, the
// way a closed descriptor is refused on POSIX.
bool RefuseNoFile(FileHandle file) {
    if (file != kInvalidFileHandle) {
        return false;
    }
    ::SetLastError(ERROR_INVALID_HANDLE);
    return true;
}

SECURITY_ATTRIBUTES MakeSecurityAttributes(bool inheritable) {
    // nLength is the size of the record in this process's ABI: 12 bytes in a
    // 32-bit process, 24 in a 64-bit one. No security descriptor: the
    // object gets the default one of the process's token.
    SECURITY_ATTRIBUTES attributes;
    attributes.nLength = sizeof attributes;
    attributes.lpSecurityDescriptor = nullptr;
    attributes.bInheritHandle = inheritable ? TRUE : FALSE;
    return attributes;
}

// The Win32 number of a seek origin. An Unknown one has none.
bool ToMoveMethod(SeekOrigin origin, DWORD& method) {
    switch (origin) {
        case SeekOrigin::Begin:
            method = FILE_BEGIN;
            return true;
        case SeekOrigin::Current:
            method = FILE_CURRENT;
            return true;
        case SeekOrigin::End:
            method = FILE_END;
            return true;
        case SeekOrigin::Unknown:
            break;
    }
    return false;
}

// The length of a C string, or `limit` when none of its first `limit` bytes
// is the terminating zero (strnlen is not in C++17's standard library).
std::size_t BoundedLength(const char* text, std::size_t limit) {
    const void* end = std::memchr(text, '\0', limit);
    return end != nullptr ? static_cast<std::size_t>(static_cast<const char*>(end) - text) : limit;
}

}  // namespace

std::uint32_t LastError() { return ::GetLastError(); }

void SetLastError(std::uint32_t code) { ::SetLastError(code); }

bool DescribeError(std::uint32_t code, std::string& description) {
    // With FORMAT_MESSAGE_ALLOCATE_BUFFER the "buffer" argument is really the
    // address of a pointer, which FormatMessageA sets to a LocalAlloc'ed
    // block that the caller frees with LocalFree. Without IGNORE_INSERTS a
    // message holding "%1" would read insert arguments that nobody passed.
    // LANG_NEUTRAL with SUBLANG_DEFAULT (0x400) is the user's default language.
    // A code the system has no text for makes it return 0 and allocate
    // nothing. The text comes back exactly as stored, "\r\n" at the end
    // included; nothing is trimmed.
    constexpr DWORD kFlags = FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_IGNORE_INSERTS |
                             FORMAT_MESSAGE_FROM_SYSTEM;                    // 0x1300
    constexpr DWORD kLanguage = MAKELANGID(LANG_NEUTRAL, SUBLANG_DEFAULT);  // 0x400
    // A code it has no text for sets the last error (ERROR_MR_MID_NOT_FOUND):
    // the caller's is put back, as on POSIX.
    const DWORD saved = ::GetLastError();
    char* text = nullptr;
    const DWORD length = ::FormatMessageA(kFlags, nullptr, code, kLanguage,
                                          reinterpret_cast<LPSTR>(&text), 0, nullptr);
    if (length == 0 || text == nullptr) {
        ::SetLastError(saved);
        return false;
    }
    try {
        description.assign(text, length);
    } catch (...) {
        ::LocalFree(text);
        throw;
    }
    ::LocalFree(text);
    ::SetLastError(saved);
    return true;
}

FileHandle OpenFile(const char* name, const OpenRequest& request) {
    if (request.refusedStreams != nullptr) {
        *request.refusedStreams = 0;
    }
    // Create-always would empty a file that a standard stream writes to, or
    // fail for a sharing violation whose report then goes into that file
    // (cmd's redirections share reading and writing): a query-only open
    // compares them first, and such a file is refused untouched.
    if (request.disposition == Disposition::CreateAlways) {
        std::uint32_t streams = 0;
        if (StandardStreamsOfPath(name, &streams) && streams != 0) {
            if (request.refusedStreams != nullptr) {
                *request.refusedStreams = streams;
            }
            ::SetLastError(ERROR_SHARING_VIOLATION);
            return kInvalidFileHandle;
        }
    }
    DWORD access = 0;  // 0: neither read nor write; attributes may still be queried
    if (request.read) {
        access |= GENERIC_READ;
    }
    if (request.write) {
        access |= GENERIC_WRITE;
    }

    // Share modes are checked against every other open handle of the file,
    // in both directions: this open fails with ERROR_SHARING_VIOLATION (32)
    // when an earlier handle does not share what this one asks for, or when
    // this one does not share the access an earlier handle already has.
    DWORD share = 0;
    if (request.shareRead) {
        share |= FILE_SHARE_READ;
    }
    if (request.shareWrite) {
        share |= FILE_SHARE_WRITE;
    }

    DWORD disposition = OPEN_EXISTING;
    switch (request.disposition) {
        case Disposition::OpenExisting:
            disposition = OPEN_EXISTING;
            break;
        case Disposition::CreateAlways:
            disposition = CREATE_ALWAYS;
            break;
        case Disposition::OpenAlways:
            disposition = OPEN_ALWAYS;
            break;
    }

    SECURITY_ATTRIBUTES attributes = MakeSecurityAttributes(request.inheritable);

    // Failure is INVALID_HANDLE_VALUE, not null (CreateFileMappingA is the
    // other way round). Success with CREATE_ALWAYS or OPEN_ALWAYS on an
    // existing file also sets the last error, to ERROR_ALREADY_EXISTS, so the
    // last error says nothing unless the call failed.
    HANDLE file = ::CreateFileA(name, access, share, &attributes, disposition,
                                FILE_ATTRIBUTE_NORMAL, nullptr);
    return FromHandle(file);
}

bool CloseFile(FileHandle file) {
    if (RefuseNoFile(file)) {
        return false;
    }
    return ::CloseHandle(ToHandle(file)) != FALSE;
}

bool DuplicateFile(FileHandle file, FileHandle* duplicate) {
    if (RefuseNoFile(file)) {
        return false;
    }
    // Access 0 is ignored because of DUPLICATE_SAME_ACCESS; the duplicate is
    // not inheritable, whatever the original is. Both handles share one file
    // position and one set of share-mode rights: they are the same open.
    HANDLE process = ::GetCurrentProcess();
    HANDLE copy = nullptr;
    if (!::DuplicateHandle(process, ToHandle(file), process, &copy, 0, FALSE,
                           DUPLICATE_SAME_ACCESS)) {
        return false;
    }
    *duplicate = FromHandle(copy);
    return true;
}

bool ReadFile(FileHandle file, void* buffer, std::uint32_t count, std::uint32_t* done) {
    // Without an OVERLAPPED record the count-read argument is required, and
    // the read starts at the handle's own file position. At the end of the
    // file ReadFile succeeds and reports 0 bytes; that is not an error.
    DWORD read = 0;
    const BOOL ok = ::ReadFile(ToHandle(file), buffer, count, &read, nullptr);
    *done = read;
    return ok != FALSE;
}

bool WriteFile(FileHandle file, const void* buffer, std::uint32_t count, std::uint32_t* done) {
    // A full disk usually makes WriteFile fail with ERROR_DISK_FULL, but it
    // may instead succeed with fewer bytes written than asked; the caller
    // checks *done for that.
    DWORD written = 0;
    const BOOL ok = ::WriteFile(ToHandle(file), buffer, count, &written, nullptr);
    *done = written;
    return ok != FALSE;
}

bool FlushFile(FileHandle file) { return ::FlushFileBuffers(ToHandle(file)) != FALSE; }

bool SeekFile(FileHandle file, std::int32_t offset, SeekOrigin origin, std::uint32_t* position) {
    // Without a high part SetFilePointer takes a signed 32-bit distance and
    // returns the new position's low 32 bits, INVALID_SET_FILE_POINTER
    // (0xFFFFFFFF) on failure. That value is also a real position (the
    // last byte of a 4 GiB file), so the result is a failure only when the
    // last error is set as well; the last error is cleared first because a
    // successful call need not clear it. A negative new position fails with
    // ERROR_NEGATIVE_SEEK, an unknown origin with ERROR_INVALID_PARAMETER,
    // and the position then stays where it was.
    //
    // Windows documents that a new position beyond 32 bits fails too when no
    // high part is given. Wine does not: it moves there and returns the low
    // 32 bits. Nothing here can tell the two apart afterwards, so under Wine
    // a file of 4 GiB or more yields a truncated position instead of an error.
    DWORD method = FILE_BEGIN;
    if (!ToMoveMethod(origin, method)) {
        ::SetLastError(ERROR_INVALID_PARAMETER);
        return false;
    }
    ::SetLastError(NO_ERROR);
    const DWORD result = ::SetFilePointer(ToHandle(file), offset, nullptr, method);
    if (result == INVALID_SET_FILE_POINTER && ::GetLastError() != NO_ERROR) {
        return false;
    }
    *position = result;
    return true;
}

bool SetEndOfFile(FileHandle file) {
    // Fails with ERROR_USER_MAPPED_FILE (1224) while any view of the file is
    // mapped, in this process or another: a mapped file cannot change size.
    return ::SetEndOfFile(ToHandle(file)) != FALSE;
}

bool LockRange(FileHandle file, std::uint32_t offset, std::uint32_t count) {
    // LockFile never waits: a range that overlaps one locked through any
    // handle, this one included, fails at once with ERROR_LOCK_VIOLATION.
    // The lock is mandatory: other handles' reads and writes of the range
    // fail while it is held. It may reach past the end of the file.
    return ::LockFile(ToHandle(file), offset, 0, count, 0) != FALSE;
}

bool UnlockRange(FileHandle file, std::uint32_t offset, std::uint32_t count) {
    // Only a range exactly as it was locked can be unlocked; part of one or
    // two adjacent ones at once fail with ERROR_NOT_LOCKED.
    return ::UnlockFile(ToHandle(file), offset, 0, count, 0) != FALSE;
}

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

}  // namespace os

// ==== Files changed by other programs =====================================
//
// On Windows the share modes are mandatory: while a run holds the dump
// (FILE_SHARE_READ only) nobody can open it for writing, and while it holds
// the output (no sharing) nobody can open it at all; a file with a mapped
// view cannot be made shorter either (SetEndOfFile fails with
// ERROR_USER_MAPPED_FILE). What POSIX needs these calls for thus cannot
// happen to local files here; they are provided for the same effects, cheaply.
//
// The one page fault left is EXCEPTION_IN_PAGE_ERROR (0xC0000006): a page of
// a view that cannot be read in, because the network file's server went
// away, the medium was removed or the disk failed. Windows raises it as a
// structured exception at the faulting access; nothing in this program
// handles it, so the process ends with that status (and Windows Error
// Reporting). Catching it would need __try/__except, which mingw-w64's g++
// does not have, or a vectored exception handler that leaves the system's
// exception dispatch by a longjmp: the dispatcher may hold the lock of the
// handler list at that moment, and removing the handler afterwards could
// then deadlock. Neither is cheap and sound, so RunGuarded runs the work
// unguarded here.

namespace os {

namespace {

std::int64_t Seconds(std::int64_t ticks) { return ticks / 10000000; }
std::int64_t Nanoseconds(std::int64_t ticks) { return ticks % 10000000 * 100; }

// The stamp of an open handle. Only a disk file has an identity, a size and
// times; a pipe, a console or a device is just not regular.
bool StampHandle(HANDLE handle, FileStamp* stamp) {
    *stamp = FileStamp{};
    ::SetLastError(ERROR_SUCCESS);
    const DWORD type = ::GetFileType(handle);
    if (type == FILE_TYPE_UNKNOWN && ::GetLastError() != ERROR_SUCCESS) {
        return false;
    }
    if (type != FILE_TYPE_DISK) {
        return true;
    }
    BY_HANDLE_FILE_INFORMATION info;
    if (!::GetFileInformationByHandle(handle, &info)) {
        return false;
    }
    const std::int64_t written = static_cast<std::int64_t>(
        (static_cast<std::uint64_t>(info.ftLastWriteTime.dwHighDateTime) << 32) |
        info.ftLastWriteTime.dwLowDateTime);
    stamp->device = info.dwVolumeSerialNumber;
    stamp->inode = (static_cast<std::uint64_t>(info.nFileIndexHigh) << 32) | info.nFileIndexLow;
    stamp->size = (static_cast<std::uint64_t>(info.nFileSizeHigh) << 32) | info.nFileSizeLow;
    stamp->modifySeconds = Seconds(written);
    stamp->modifyNanoseconds = Nanoseconds(written);
    stamp->links = info.nNumberOfLinks;
    stamp->regular = (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) == 0;
    return true;
}

}  // namespace

bool StampFile(FileHandle file, FileStamp* stamp) {
    if (RefuseNoFile(file)) {
        return false;
    }
    return StampHandle(ToHandle(file), stamp);
}

bool StampPath(const char* path, FileStamp* stamp) {
    // An open without access only reads attributes, which no share mode
    // refuses, so it works on a file held without sharing too; backup
    // semantics lets it open a folder.
    HANDLE handle = ::CreateFileA(path, 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                  nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (handle == INVALID_HANDLE_VALUE) {
        return false;
    }
    const bool stamped = StampHandle(handle, stamp);
    const DWORD error = ::GetLastError();
    ::CloseHandle(handle);
    ::SetLastError(error);
    return stamped;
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

namespace {

// The stamps of standard output and standard error. A stream that is
// missing or cannot be examined has none (known false); the last error is
// kept, since that is an answer, not a failure. (Under Wine a standard
// stream inherited from the POSIX side may be a handle without a file index,
// and so has none.)
struct StreamStamp {
    std::uint32_t bit;
    bool known;
    FileStamp stamp;
};

void StampStreams(StreamStamp (&streams)[2]) {
    const DWORD error = ::GetLastError();
    const struct {
        DWORD which;
        std::uint32_t bit;
    } kStreams[] = {{STD_OUTPUT_HANDLE, kStandardOutputStream},
                    {STD_ERROR_HANDLE, kStandardErrorStream}};
    for (std::size_t i = 0; i < 2; ++i) {
        HANDLE handle = ::GetStdHandle(kStreams[i].which);
        streams[i].bit = kStreams[i].bit;
        streams[i].known = handle != nullptr && handle != INVALID_HANDLE_VALUE &&
                           StampHandle(handle, &streams[i].stamp);
    }
    ::SetLastError(error);
}

// The streams among standard output and standard error that are the file
// with the stamp opened: the same volume serial and file index, both regular
// files.
std::uint32_t StreamsOf(const FileStamp& opened) {
    if (!opened.regular) {
        return 0;
    }
    StreamStamp written[2];
    StampStreams(written);
    std::uint32_t streams = 0;
    for (const StreamStamp& stream : written) {
        if (stream.known && stream.stamp.regular && stream.stamp.device == opened.device &&
            stream.stamp.inode == opened.inode) {
            streams |= stream.bit;
        }
    }
    return streams;
}

}  // namespace

bool StandardStreamsOfFile(FileHandle file, std::uint32_t* streams) {
    *streams = 0;
    FileStamp opened;
    if (!StampFile(file, &opened)) {
        return false;
    }
    *streams = StreamsOf(opened);
    return true;
}

bool StandardStreamsOfPath(const char* name, std::uint32_t* streams) {
    *streams = 0;
    FileStamp named;
    if (!StampPath(name, &named)) {  // a query-only open, access 0
        return false;
    }
    *streams = StreamsOf(named);
    return true;
}

bool StandardOutputIsRegularFile() {
    return (RegularStandardStreams() & kStandardOutputStream) != 0;
}

std::uint32_t RegularStandardStreams() {
    StreamStamp written[2];
    StampStreams(written);
    std::uint32_t streams = 0;
    for (const StreamStamp& stream : written) {
        if (stream.known && stream.stamp.regular) {
            streams |= stream.bit;
        }
    }
    return streams;
}

bool RunGuarded(const GuardedRange* /*ranges*/, std::size_t count, GuardedWork work, void* context,
                std::size_t* faulted) {
    // Unguarded: see the top of this section.
    *faulted = count;
    work(context);
    return true;
}

void IgnoreWriteSignals() {}  // no signal ends a Windows process for a failed write

void SetSeamHook(SeamHook /*hook*/) {}  // the seams are placed in the POSIX backend only

}  // namespace os
