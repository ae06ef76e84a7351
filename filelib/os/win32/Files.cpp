// The Windows backend's opens and files: CreateFileA with its share modes
// and dispositions, close, duplicate, read, write, flush, positions, the
// end of a file and byte-range locks.

#include "Backend.h"

#include <cstdint>

namespace os {

using namespace win32;

namespace {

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

}  // namespace

FileHandle OpenFile(const char* name, const OpenRequest& request) {
    if (request.refusedStreams != nullptr) {
        *request.refusedStreams = 0;
    }
    // Create-always would empty a file that standard output writes to, or
    // fail for a sharing violation whose report then goes into that file
    // (cmd's redirections share reading and writing): a query-only open
    // compares them first, and such a file is refused untouched. Standard
    // error's file is opened as any other, and CreateFileA decides.
    if (request.disposition == Disposition::CreateAlways) {
        std::uint32_t streams = 0;
        if (StandardStreamsOfPath(name, &streams) && (streams &= kStandardOutput) != 0) {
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
    // high part is given (ERROR_INVALID_PARAMETER, the position unchanged).
    // Wine does not: it moves there and returns the low 32 bits. So the
    // position reached is asked afterwards, and one past 32 bits is put back
    // and failed as Windows fails it: a dump of 4 GiB or more is then
    // reported by that failure, never measured by a truncated position. Only
    // a seek from the end asks first where it starts; one from the start
    // never passes 32 bits, and one from the current position knows.
    DWORD method = FILE_BEGIN;
    if (!ToMoveMethod(origin, method)) {
        ::SetLastError(ERROR_INVALID_PARAMETER);
        return false;
    }
    const HANDLE handle = ToHandle(file);
    LARGE_INTEGER before{};
    if (method == FILE_END && !::SetFilePointerEx(handle, LARGE_INTEGER{}, &before, FILE_CURRENT)) {
        return false;
    }
    ::SetLastError(NO_ERROR);
    const DWORD result = ::SetFilePointer(handle, offset, nullptr, method);
    if (result == INVALID_SET_FILE_POINTER && ::GetLastError() != NO_ERROR) {
        return false;
    }
    if (method != FILE_BEGIN) {
        LARGE_INTEGER reached{};
        if (::SetFilePointerEx(handle, LARGE_INTEGER{}, &reached, FILE_CURRENT) &&
            reached.QuadPart > static_cast<LONGLONG>(0xFFFFFFFFu)) {
            LARGE_INTEGER back = before;
            if (method == FILE_CURRENT) {
                back.QuadPart = reached.QuadPart - offset;
            }
            ::SetFilePointerEx(handle, back, nullptr, FILE_BEGIN);
            ::SetLastError(ERROR_INVALID_PARAMETER);
            return false;
        }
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

}  // namespace os
