#pragma once
// The file library's platform layer: every operating-system call that cFile,
// cFileMapping, cMappedView and the error helpers make goes through this
// interface, and nothing above it includes a platform header. There is one
// backend per platform: the Windows one (the units of win32/) and the POSIX
// one of Linux, macOS and the BSDs (the units of posix/); each folder's
// Backend.h maps its units, named alike where the concern is the same.
//
// The classes above were written against the Win32 calls, so each call here
// is named after the Win32 call whose effect it gives, and its comment says
// what of that effect the classes rely on. The Windows backend makes that
// call. The POSIX backend builds the same effect from POSIX calls, with state
// of its own where POSIX has nothing alike: share modes between opens, the
// position of an open without access, mapping and view handles. Where the
// two platforms still differ, the declaration says how.
//
// Conventions, the same on both platforms:
// - A call that fails returns false (or the "none" value of its result type)
//   and leaves the thread's last error code set for LastError(); nothing in
//   between may change it. Cleanup done on a failure path restores it.
// - A handle is the platform's own (a HANDLE, a descriptor) where there is
//   one; FileHandles.h says how each is held.

#include <cstddef>
#include <cstdint>
#include <string>

#include "FileHandles.h"
#include "FileStamp.h"
#include "StandardStreamBits.h"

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
    // the same way); POSIX opens this path, which names the file the system
    // resolves the name to, so that the path printed is the file opened, or
    // the name itself where there is none.
    const char* fullPath = nullptr;
    // Create-always never replaces a file that this process's standard
    // output writes to: before anything in it changes (POSIX: after the
    // open and its share check, before the truncation; Windows: a
    // query-only open's comparison just before CreateFileA), such an open
    // fails, with EBUSY (ERROR_SHARING_VIOLATION on Windows), the file left
    // as it was. Standard error takes no part: over its file the open goes
    // as for any other file. Where this points somewhere, it receives the
    // refused stream's bit (kStandardOutput of StandardStreamBits.h), 0 for
    // any other outcome.
    std::uint32_t* refusedStreams = nullptr;
};

// Where a seek counts from (FILE_BEGIN, FILE_CURRENT, FILE_END). The classes
// above translate their own numbers; a number they do not know arrives as
// Unknown, which every backend refuses as an invalid argument.
enum class SeekOrigin { Begin, Current, End, Unknown };

// The page protection of a mapping: the Win32 value as the caller gave it
// (any 32-bit value; the two named are the ones this system uses). Windows
// hands it to CreateFileMappingA unchanged. POSIX knows the two named ones
// and refuses any other as an invalid argument. Only a read-write mapping
// may be larger than its file, and it grows the file.
enum class Protection : std::uint32_t {
    ReadOnly = 0x02,   // PAGE_READONLY
    ReadWrite = 0x04,  // PAGE_READWRITE
};

// The access of a view: the Win32 value as the caller gave it, handed to
// MapViewOfFile unchanged on Windows; POSIX knows the two named ones and
// refuses any other as an invalid argument. A read-write view is shared:
// its stores reach the file.
enum class ViewAccess : std::uint32_t {
    Read = 0x0004,           // FILE_MAP_READ
    ReadWrite = 0x000F001F,  // FILE_MAP_ALL_ACCESS
};

// GetLastError / errno: the calling thread's last error code.
std::uint32_t LastError();

// SetLastError / errno: sets the calling thread's last error code.
void SetLastError(std::uint32_t code);

// FormatMessageA / strerror_r: the system's description of an error code,
// unchanged (a trailing line break stays). False when the system has none.
// The last error is kept.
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

// MakeFullPath: the absolute, normalised, case-corrected path of a name
// (normalised lexically; on POSIX, where a ".." steps back over a link, the
// folder resolved as the system resolves it, then the last component as
// given). False (with out holding
// the name unchanged, or the full path where only a later step failed) when
// a step fails; on POSIX when the folder leads nowhere, out then the lexical
// full path.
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

// ---- Files changed by other programs -------------------------------------
//
// What the cave job needs to notice another program changing its files
// under it: a record of a file's identity and change marks, the real size of
// a view, which of the program's own standard streams write to a file, and a
// guard that turns a page fault on a mapped file into a result.

// fstat / GetFileInformationByHandle and GetFileInformationByHandleEx: the
// stamp of an open file (FileStamp.h).
bool StampFile(FileHandle file, FileStamp* stamp);

// stat / GetFileInformationByHandle of a query-only open: the stamp of the
// file a path names now, its links followed as an open of the path would
// follow them. A full path longer than the system takes in one call is
// followed from the root, as OpenFile opens it.
bool StampPath(const char* path, FileStamp* stamp);

// The size of a view that MapView made (VirtualQuery on Windows): the bytes
// it holds from base on. POSIX gives the length that was mapped; Windows
// gives the view's whole pages, which on Windows is the same promise, since
// a file with a mapped view cannot be made shorter there.
bool ViewSize(const void* base, std::uint64_t* size);

// Which standard streams write to the very file an open file is (*streams):
// the same device and inode, or for a device node the same device (the same
// volume serial and file index on Windows). A stream that is missing or cannot be examined writes
// to no file. False, with the last error set, when the open file cannot be examined.
bool StandardStreamsOfFile(FileHandle file, std::uint32_t* streams);

// The same for the file a name leads to now, found as OpenFile would find
// it, without opening it for reading or writing: stat on POSIX, a query-only
// open (access 0) on Windows. False, with the last error set, when the name
// leads to no file or the file cannot be examined.
bool StandardStreamsOfPath(const char* name, std::uint32_t* streams);

// The standard streams that a file name can lead to, as bits: on POSIX every
// open one but a socket (a regular file, a device, a terminal, a pipe,
// which /dev/stdout names); on Windows a disk file that is not a folder
// (a console or a pipe has no file identity to compare).
std::uint32_t NamedStandardStreams();

// The process's standard output as a handle for writing, not owned by the
// caller; kInvalidFileHandle when there is none. On Windows its writes are
// the bytes as given, whatever a console would translate.
FileHandle StandardOutputHandle();

// A range of mapped memory that RunGuarded watches.
struct GuardedRange {
    const void* base;
    std::uint64_t size;
};

// The work that RunGuarded runs. It must not raise (the type says so) and
// must hold nothing that needs destroying while it touches the ranges: a
// fault ends it by a jump straight back into RunGuarded.
using GuardedWork = void (*)(void* context) noexcept;

// Runs work(context) so that a page fault on one of the ranges (SIGBUS, or
// SIGSEGV at an address inside a range) ends the work there instead of the
// process; *faulted is then the index of that range, otherwise count. Any
// other fault meets the disposition the signal had before, as if no guard
// had been there. The handlers are in place only while RunGuarded runs, and
// only one guard can run at a time (a second one fails with EBUSY). False,
// with the last error set, when the guard cannot be set up (the work has
// then not run) or the previous handlers cannot be put back. On Windows
// the fault is an EXCEPTION_IN_PAGE_ERROR or an access violation at an
// address inside a range, caught by a vectored exception handler of the
// faulting thread (ERROR_BUSY for a second guard); any other exception goes
// on to the handlers after it (win32/FaultGuard.cpp).
bool RunGuarded(const GuardedRange* ranges, std::size_t count, GuardedWork work, void* context,
                std::size_t* faulted);

// ---- Room for a new file ----------------------------------------------------
//
// Whether a file of size bytes can be written at a full path (the path that
// FullPath made): false, with the last error set to the error the system
// would give for the write that does not fit, when the process's file-size
// limit is below size (POSIX: EFBIG) or the file system that would hold the
// file has less room than size, the blocks of an existing file there that a
// create-always open frees counted as room (POSIX: ENOSPC; Windows:
// ERROR_DISK_FULL). True when there is room, and when it cannot be judged;
// the last error is then unspecified. Emscripten's file systems have no
// limit to check: true there.
bool RoomForFile(const char* fullPath, std::uint64_t size);

// ---- Signals of failed writes ---------------------------------------------
//
// Ignores the signals by which POSIX ends a process whose write fails
// (SIGPIPE: a pipe or socket without a reader; SIGXFSZ: a write beyond the
// file-size limit, ulimit -f), so that the write fails instead, with EPIPE
// or EFBIG, and is reported as any other failure. Windows has no such
// signals: nothing to do there.
void IgnoreWriteSignals();

// ---- Test seams ------------------------------------------------------------
//
// Points at which the platform layer calls a hook, so that a test can change
// a file at a moment it could otherwise hit only by chance, or make a call
// fail as a file system might. The hook is one pointer in every build, null
// unless a test program installs one (quorvex_seams, the unit tests): the
// release program installs none, reads no environment for it, and passes
// each point with one test of a null pointer. The Windows backend has no
// seams: SetSeamHook does nothing there.
enum class SeamPoint {
    BeforeStamp,   // StampFile, before it looks at the file
    AfterStamp,    // StampFile, after it has looked, before it returns
    GuardArmed,    // RunGuarded, handlers in place, before the work runs
    CloseMapping,  // CloseMapping, before it closes the mapping's descriptor
};

// Called at each point; 0 lets the call go on. At CloseMapping any other
// value is an error code: the descriptor is closed all the same and the
// close then fails with that code, as a close that meets a write-back error
// does (EIO on a network file system). The other points ignore the value.
// The hook runs without any lock of the layer held.
using SeamHook = int (*)(SeamPoint point);

// Installs the hook (nullptr: none).
void SetSeamHook(SeamHook hook);

}  // namespace os
