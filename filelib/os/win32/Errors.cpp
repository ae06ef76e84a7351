// The Windows backend's errors: the thread's last error, and the
// system's own description of a code.

#include "Backend.h"

#include <string>

namespace os {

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

}  // namespace os
