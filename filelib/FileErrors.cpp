#include "FileErrors.h"

#include <cstdio>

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

    std::string description;
    if (os::DescribeError(code, description)) {
        text += description;  // unchanged: a trailing line break stays
    } else {
        text += "<No description>";
    }
    return text;
}

void ThrowLastError(const char* name) {
    // The code is read before anything else can change it.
    const std::uint32_t code = os::LastError();
    throw cFileException(BuildErrorText(name, code));
}

void ThrowFileText(const char* name, const char* text) {
    std::string full = "\"";
    full += name;
    full += "\"\n ";
    full += text;
    throw cFileException(full);
}
