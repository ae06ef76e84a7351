/*
 * Sorts the arguments into options, switches and names in one pass from left to right, printing
 * nothing. Options and switches may be mixed, but the first argument that is neither, or a "--",
 * ends them, and everything from there on is a name. A refusal is stored as text and stops the
 * reading at once, so the caller has to look at it before it judges the names.
 */
#include "CavesOptions.h"

#include <cstring>

#include "CaveTable.h"
#include "cCommandLine.h"
#include "outputs/OutputFormat.h"

namespace {

// --format's words: the extensions without their dots, and the kinds' names.
struct FormatWord {
    const char* word;
    CavesFormat format;
};
constexpr FormatWord kFormatWords[] = {
    {"bd", CavesFormat::game},   {"txt", CavesFormat::text},  {"text", CavesFormat::text},
    {"json", CavesFormat::json}, {"png", CavesFormat::sheet},
};

// The comparison is exact, so "PNG" is unknown and gives none.
CavesFormat FormatOfWord(const char* word) {
    for (const FormatWord& known : kFormatWords) {
        if (std::strcmp(known.word, word) == 0) {
            return known.format;
        }
    }
    return CavesFormat::none;
}

// An option's value: "--name=value" or the next argument. Null when there
// is none.
const char* ValueOf(const char* arg, const char* name, std::int32_t argc, const char* const* argv,
                    std::int32_t& i) {
    // arg must have passed IsOption with the same name, so the character at length is "=" or the
    // end. "--level=" gives an empty value, not null. A value in the next argument moves i onto
    // it, and the caller's loop then steps past it.
    const std::size_t length = std::strlen(name);
    if (arg[length] == '=') {
        return arg + length + 1;
    }
    if (i + 1 >= argc) {
        return nullptr;
    }
    return argv[++i];
}

// Whether arg is the option `name`, alone or as "name=value".
bool IsOption(const char* arg, const char* name) {
    // The character after the name is tested too, so "--levels" is not taken for "--level".
    const std::size_t length = std::strlen(name);
    return std::strncmp(arg, name, length) == 0 && (arg[length] == '\0' || arg[length] == '=');
}

// Reads one of the options with a value; false after a refusal was noted.
bool ReadValueOption(const char* arg, std::int32_t argc, const char* const* argv, std::int32_t& i,
                     CavesOptions& options) {
    if (IsOption(arg, "--level")) {
        const char* value = ValueOf(arg, "--level", argc, argv, i);
        // The length test keeps out values such as "10" and "05", so one digit is all that has to
        // be converted.
        if (value == nullptr || std::strlen(value) != 1 || value[0] < '1' || value[0] > '5') {
            options.refusal = "--level takes a level from 1 to 5";
            return false;
        }
        options.level = static_cast<unsigned>(value[0] - '0');
        return true;
    }
    if (IsOption(arg, "--cave")) {
        const char* value = ValueOf(arg, "--cave", argc, argv, i);
        options.cave = value == nullptr ? -1 : PlayIndexOfCaveKey(value);
        if (options.cave < 0) {
            options.refusal = "--cave takes a cave's name: A to P, or I1 to I4";
            return false;
        }
        return true;
    }
    // Only --format is left here, because ReadCavesOptions calls with no other option. A new
    // option with a value needs its test in both places.
    const char* value = ValueOf(arg, "--format", argc, argv, i);
    options.format = value == nullptr ? CavesFormat::none : FormatOfWord(value);
    if (options.format == CavesFormat::none) {
        options.refusal = "--format takes txt, json, bd or png";
        return false;
    }
    return true;
}

}  // namespace

CavesFormat CavesFormatOf(const char* outputName) {
    if (NameEndsWith(outputName, ".bd")) {
        return CavesFormat::game;
    }
    if (NameEndsWith(outputName, ".txt")) {
        return CavesFormat::text;
    }
    if (NameEndsWith(outputName, ".json")) {
        return CavesFormat::json;
    }
    if (NameEndsWith(outputName, ".png")) {
        return CavesFormat::sheet;
    }
    return CavesFormat::none;
}

CavesOptions ReadCavesOptions(std::int32_t argc, const char* const* argv) {
    CavesOptions options;
    std::int32_t i = 1;
    for (; i < argc; ++i) {
        const char* arg = argv[i];
        if (std::strcmp(arg, "--") == 0) {
            // Steps over the "--" itself, so the names start after it and may begin with dashes.
            ++i;
            break;
        }
        if (std::strcmp(arg, "--help") == 0 || std::strcmp(arg, "-h") == 0) {
            // Later arguments are not looked at, but a refusal found earlier has already won.
            options.help = true;
            return options;
        }
        if (std::strcmp(arg, "--version") == 0) {
            options.version = true;
            return options;
        }
        if (IsOption(arg, "--level") || IsOption(arg, "--cave") || IsOption(arg, "--format")) {
            if (!ReadValueOption(arg, argc, argv, i, options)) {
                return options;
            }
            continue;
        }
        // A lone "-" does not match the two dashes and goes on to the switch test.
        if (std::strncmp(arg, "--", 2) == 0) {
            options.refusal = std::string("Unknown option '") + arg + "'";
            return options;
        }
        // i stays on this argument, which becomes the first name. Options behind it are names as
        // well: "cave.vsf game.bd --level 2" gives four names, which Run refuses.
        if (!ParseSwitchArg(arg)) {
            break;
        }
        options.switchArgs.push_back(arg);
    }
    for (; i < argc; ++i) {
        options.names.push_back(argv[i]);
    }
    return options;
}
