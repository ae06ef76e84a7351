#include "OutputFormat.h"

#include <cstring>

namespace {

// Whether name ends in the extension (lower case, with its dot), in any case.
// ASCII only: the result must not depend on the locale.
bool EndsWith(const char* name, const char* extension) {
    const std::size_t nameLength = std::strlen(name);
    const std::size_t length = std::strlen(extension);
    if (nameLength < length) {
        return false;
    }
    const char* tail = name + (nameLength - length);
    for (std::size_t i = 0; i < length; ++i) {
        char c = tail[i];
        if (c >= 'A' && c <= 'Z') {
            c = static_cast<char>(c - 'A' + 'a');
        }
        if (c != extension[i]) {
            return false;
        }
    }
    return true;
}

}  // namespace

OutputFormat OutputFormatOf(const char* outputName) {
    if (EndsWith(outputName, ".png")) {
        return OutputFormat::png;
    }
    if (EndsWith(outputName, ".txt")) {
        return OutputFormat::text;
    }
    if (EndsWith(outputName, ".json")) {
        return OutputFormat::json;
    }
    if (EndsWith(outputName, ".bd")) {
        return OutputFormat::bdcff;
    }
    return OutputFormat::bmp;
}

bool NeedsLattice(OutputFormat format) {
    return format == OutputFormat::text || format == OutputFormat::json ||
           format == OutputFormat::bdcff;
}
