// The POSIX backend's errors: errno is the last error, and the C library's
// text for a code is its description, unless it is the library's stand-in
// for a code it knows nothing of (the caller then says "<No description>").

#include <cerrno>
#include <climits>
#include <cstdint>
#include <cstring>
#include <string>
#include <utility>

#include "Backend.h"
#include "OsFile.h"

namespace os {

namespace {

// strerror_r comes in two shapes (GNU returns the text, XSI fills the buffer
// and returns 0); these overloads take whichever the C library provides.
[[maybe_unused]] const char* ErrorTextOf(int result, const char* buffer) {
    return result == 0 ? buffer : nullptr;
}
[[maybe_unused]] const char* ErrorTextOf(const char* result, const char* /*buffer*/) {
    return result;
}

// The C library's text for a code, or nullptr where it reports it has none.
const char* CLibraryText(int code, char (&buffer)[256]) {
    buffer[0] = '\0';
    return ErrorTextOf(strerror_r(code, buffer, sizeof buffer), buffer);
}

// Whether a text is the C library's stand-in for a code it has no text for.
// Every library makes one up, each in its own words (glibc "Unknown error
// N", musl "No error information", macOS and the BSDs "Unknown error: N"),
// so rather than any wording, the text is compared with the library's own
// stand-in for a code that no system has, with that code's number, where
// the stand-in shows it, replaced by this code's.
bool IsStandIn(int code, const std::string& text) {
    constexpr int kNoSystemsCode = INT_MAX;
    char buffer[256];
    const char* standIn = CLibraryText(kNoSystemsCode, buffer);
    if (standIn == nullptr) {
        return false;  // the library reports unknown codes instead
    }
    std::string expected = standIn;
    const std::string number = std::to_string(kNoSystemsCode);
    const std::size_t at = expected.rfind(number);
    if (at != std::string::npos) {
        expected.replace(at, number.size(), std::to_string(code));
    }
    return text == expected;
}

}  // namespace

std::uint32_t LastError() { return static_cast<std::uint32_t>(errno); }

void SetLastError(std::uint32_t code) { errno = static_cast<int>(code); }

bool DescribeError(std::uint32_t code, std::string& description) {
    if (code > static_cast<std::uint32_t>(INT_MAX)) {
        return false;
    }
    const int saved = errno;
    char buffer[256];
    const char* text = CLibraryText(static_cast<int>(code), buffer);
    std::string found = text != nullptr ? text : "";
    const bool known = !found.empty() && !IsStandIn(static_cast<int>(code), found);
    errno = saved;
    if (!known) {
        return false;
    }
    description = std::move(found);
    return true;
}

}  // namespace os
