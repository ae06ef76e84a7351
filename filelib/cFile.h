#pragma once
// cFile: one operating-system file handle, opened by name under a word of
// open flags, with the file's full path recorded at open time. Every failed
// system call raises cFileException naming that full path; only Open can be
// told to return false instead.

#include <cstdint>
#include <string>

#include "FileHandles.h"
#include "UnwindState.h"

class cFile {
public:
    // Open flags. Open looks at bits 0-1 (access), 4-6 (sharing), 7
    // (inheritance), 12 and 13 (creation) only.
    static constexpr std::uint32_t openRead = 0x0000;
    static constexpr std::uint32_t openWrite = 0x0001;
    static constexpr std::uint32_t openReadWrite = 0x0002;
    static constexpr std::uint32_t openShareNone = 0x0010;
    static constexpr std::uint32_t openShareRead = 0x0020;
    static constexpr std::uint32_t openShareWrite = 0x0030;
    static constexpr std::uint32_t openShareReadWrite = 0x0040;
    static constexpr std::uint32_t openNotInheritable = 0x0080;
    static constexpr std::uint32_t openCreate = 0x1000;
    static constexpr std::uint32_t openKeepExisting = 0x2000;

    // Seek origins (FILE_BEGIN, FILE_CURRENT, FILE_END).
    static constexpr std::uint32_t seekBegin = 0;
    static constexpr std::uint32_t seekCurrent = 1;
    static constexpr std::uint32_t seekEnd = 2;

    // No file.
    cFile();
    // Attaches a handle without owning it: destruction leaves it open.
    explicit cFile(os::FileHandle handle);
    // Opens name under flags; a failure leaves the constructor as
    // cFileException.
    cFile(const char* name, std::uint32_t flags);

    cFile(const cFile&) = delete;
    cFile& operator=(const cFile&) = delete;

    // Closes an owned handle; a failed close raises, except while another
    // exception is unwinding, when the handle is released quietly.
    virtual ~cFile() noexcept(false);

    virtual bool Open(const char* name, std::uint32_t flags, bool throwOnFailure);
    virtual void Close();
    virtual void CloseNoThrow();
    // A second handle to the same open file, owned by the caller (delete it).
    virtual cFile* Duplicate();
    virtual std::uint32_t Read(void* buffer, std::uint32_t count);
    virtual void Write(const void* buffer, std::uint32_t count);
    virtual void Flush();
    virtual std::uint32_t GetPosition();
    virtual std::uint32_t Seek(std::int32_t offset, std::uint32_t origin);
    virtual std::uint32_t GetLength();
    virtual void SetLength(std::uint32_t length);
    virtual void Lock(std::uint32_t offset, std::uint32_t count);
    virtual void Unlock(std::uint32_t offset, std::uint32_t count);
    virtual std::string GetFullPath() const;
    virtual void SetFullPath(const std::string& path);
    virtual std::string GetFileName() const;
    virtual std::string GetFileTitle() const;

    os::FileHandle GetHandle() const { return handle; }

    // The standard streams (the bits of StandardStreams.h) that a
    // create-always Open refused the file for: a file that this process's
    // standard output or standard error writes to is never replaced; the
    // open fails as for a sharing violation and leaves the file as it was.
    // 0 after any other Open.
    std::uint32_t RefusedStreams() const { return refusedStreams; }

private:
    [[noreturn]] void Raise() const;

    os::FileHandle handle;
    bool owned;
    std::string fullPath;
    std::uint32_t refusedStreams = 0;
    UnwindState unwind;
};
