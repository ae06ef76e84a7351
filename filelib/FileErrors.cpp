#include "FileErrors.h"

#include <cstdio>
#include <string>
#include <utility>

#include "OsFile.h"
#include "cFileException.h"

std::string BuildErrorText(const char* name, std::uint32_t code) {
    std::string text;
    if (name != nullptr) {
        text += '"';
        text += name;
        text += "\"\n ";
    } else {
        text += " <No file name> : ";
    }

    char codeText[16];
    std::snprintf(codeText, sizeof codeText, "0x%08X", static_cast<unsigned>(code));
    text += codeText;
    text += "\n ";
    text += DescribeError(code);
    return text;
}

std::string DescribeError(std::uint32_t code) {
    std::string description;
    if (!os::DescribeError(code, description)) {
        return "<No description>";
    }
    return description;  // unchanged: a trailing line break stays
}

std::string DescribeLastError() {
    // The code is read before anything else can change it.
    return DescribeError(os::LastError());
}

void ThrowLastError(const char* name) {
    // The code is read before anything else can change it, and set again
    // once the text is made, for a handler that describes it itself.
    const std::uint32_t code = os::LastError();
    std::string text = BuildErrorText(name, code);
    os::SetLastError(code);
    throw cFileException(std::move(text));
}

void ThrowFileText(const char* name, const char* text) {
    std::string full = "\"";
    full += name;
    full += "\"\n ";
    full += text;
    throw cFileException(full);
}
