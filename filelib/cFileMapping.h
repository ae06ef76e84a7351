#pragma once
// cFileMapping: an operating-system file-mapping object over an open file.

#include <cstdint>
#include <string>

#include "FileHandles.h"
#include "UnwindState.h"

class cFile;

// Page protections of a mapping (the Win32 values).
constexpr std::uint32_t kPageReadOnly = 0x02;   // PAGE_READONLY
constexpr std::uint32_t kPageReadWrite = 0x04;  // PAGE_READWRITE

class cFileMapping {
public:
    // No mapping.
    cFileMapping();
    // The whole of an open file, unnamed, not inheritable; a failure leaves
    // the constructor as cFileException.
    cFileMapping(const cFile& file, std::uint32_t protection);

    cFileMapping(const cFileMapping&) = delete;
    cFileMapping& operator=(const cFileMapping&) = delete;

    virtual ~cFileMapping() noexcept(false);

    // maximumSize 0 covers the file's current length; a read-write mapping
    // larger than the file grows the file to that size. A failure raises
    // (naming the mapping, or with no name when there is none) or, with
    // throwOnFailure false, returns false and leaves the object unchanged.
    bool Create(const cFile& file, std::uint32_t protection, std::uint64_t maximumSize,
                bool inheritable, const char* name, bool throwOnFailure);
    bool Create(os::FileHandle fileHandle, std::uint32_t protection, std::uint64_t maximumSize,
                bool inheritable, const char* name, bool throwOnFailure);
    void Close();
    // Close for a failure path: releases the mapping and never raises.
    void CloseNoThrow() noexcept;

    os::MappingHandle GetHandle() const { return handle; }
    bool IsOwned() const { return owned; }
    std::uint64_t GetMaximumSize() const { return maximumSize; }
    const std::string& GetName() const { return name; }

private:
    os::MappingHandle handle;
    bool owned;
    std::uint64_t maximumSize;
    std::string name;
    UnwindState unwind;
};
