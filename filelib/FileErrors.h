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

// Reads the thread's last error code first thing, then throws
// cFileException with BuildErrorText(name, code).
[[noreturn]] void ThrowLastError(const char* name);

// Throws cFileException with "\"" name "\"\n " text.
[[noreturn]] void ThrowFileText(const char* name, const char* text);
