/*
 * Picks the output format by walking a table from the top until a row's extension ends the given
 * name. The row with the null extension stops the walk and is itself the answer, so it has to stay
 * last.
 */
#include "OutputFormat.h"

#include <cstring>

#include "BdcffFile.h"
#include "CaveJson.h"
#include "PngFile.h"
#include "TextMap.h"

// ASCII only, so that the result does not depend on the locale.
bool NameEndsWith(const char* name, const char* extension) {
    const std::size_t nameLength = std::strlen(name);
    const std::size_t length = std::strlen(extension);
    // A name shorter than the extension would put tail before the name's first character.
    if (nameLength < length) {
        return false;
    }
    const char* tail = name + (nameLength - length);
    for (std::size_t i = 0; i < length; ++i) {
        char c = tail[i];
        // Only the name's letters are folded: "CAVE.PNG" matches ".png", but an extension passed
        // with a capital never matches.
        if (c >= 'A' && c <= 'Z') {
            c = static_cast<char>(c - 'A' + 'a');
        }
        if (c != extension[i]) {
            return false;
        }
    }
    return true;
}

const OutputFormatRow kOutputFormats[] = {
    {OutputFormat::png, ".png", false, EncodePngOutput},
    {OutputFormat::text, ".txt", true, EncodeTextOutput},
    {OutputFormat::json, ".json", true, EncodeJsonOutput},
    {OutputFormat::bdcff, ".bd", true, EncodeBdcffOutput},
    {OutputFormat::bmp, nullptr, false, nullptr},
};
const std::size_t kOutputFormatCount = sizeof kOutputFormats / sizeof kOutputFormats[0];

const OutputFormatRow& OutputFormatOf(const char* outputName) {
    const OutputFormatRow* row = kOutputFormats;
    while (row->extension != nullptr && !NameEndsWith(outputName, row->extension)) {
        ++row;
    }
    return *row;
}
