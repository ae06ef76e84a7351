#pragma once
// Building and throwing the file library's error texts.
//
// Layout of an error text:
//   with a name:    "\"" name "\"\n " code "\n " description
//   without a name: " <No file name> : " code "\n " description
// where code is "0x%08X" of the unsigned 32-bit system code and description
// is the system's own text for it, unchanged, or "<No description>".

#include <cstdint>
#include <string>

// The error text for a name (nullptr: no name) and a system error code.
std::string BuildErrorText(const char* name, std::uint32_t code);

// The system's description of a code, the last piece of an error text:
// unchanged (a trailing line break stays), or "<No description>" when the
// system has none.
std::string DescribeError(std::uint32_t code);

// DescribeError of the thread's last error code, read first thing. Right
// after a failed call, or in the handler of the cFileException that
// ThrowLastError raised for it, this is that failure's description.
std::string DescribeLastError();

// Reads the thread's last error code first thing, then throws
// cFileException with BuildErrorText(name, code). The thread's last error is
// that code again when the exception leaves.
[[noreturn]] void ThrowLastError(const char* name);

// Throws cFileException with "\"" name "\"\n " text.
[[noreturn]] void ThrowFileText(const char* name, const char* text);
