#include "LayoutSwitches.h"

#include <cstdio>
#include <sstream>
#include <string>

#include "ReportLine.h"
#include "cCommandLine.h"

namespace {

// The addresses that version 2 of the game uses instead of the defaults.
constexpr std::uint16_t kVersion2Excave = 0x1003;
constexpr std::uint16_t kVersion2Coldata = 0x24FA;

// How a switch's value is read and echoed.
enum class Form : std::uint8_t {
    Hex4,     // "%4x", echoed as at least four hexadecimal digits
    Hex,      // "%x", echoed as plain hexadecimal
    Version,  // "%d", 1 or 2, with its own echo line and the version-2 defaults
};

// One switch: its letter, how its value is read, the layout field it sets,
// what a bad value prints and the echo line up to the number.
struct SwitchRule {
    char letter;
    Form form;
    std::uint16_t DumpLayout::*field;
    const char* failure;
    const char* echo;
};

// The switches in the order they are looked at, whatever their order on the
// command line.
constexpr SwitchRule kSwitchRules[] = {
    {'b', Form::Hex4, &DumpLayout::base_addr, "!Bad input address!",
     "Parsed option /b with address $"},
    {'o', Form::Hex, &DumpLayout::origin, "!Bad offset address!", "Parsed option /o with offset $"},
    {'v', Form::Version, &DumpLayout::version_no,
     "!The '/v' option only supports 1 (default) or 2 as a parameter!", nullptr},
    {'x', Form::Hex4, &DumpLayout::excave, "!Bad address in /x option!",
     "Parsed option /x with address $"},
    {'c', Form::Hex4, &DumpLayout::coldata, "!Bad address in /c option!",
     "Parsed option /c with address $"},
    {'g', Form::Hex4, &DumpLayout::chardata, "!Bad address in /g option!",
     "Parsed option /g with address $"},
    {'l', Form::Hex4, &DumpLayout::lattice, "!Bad address in /l option!",
     "Parsed option /l with address $"},
};

// Reads a switch value the way sscanf reads it with "%4x", "%x" or "%d":
// leading blanks skipped, text after the number ignored. True when one
// number was read; the number is the 32-bit integer as read.
bool ReadNumber(const char* text, Form form, std::int32_t& number) {
    if (text == nullptr) {
        return false;
    }
    if (form == Form::Version) {
        int read = 0;
        if (std::sscanf(text, "%d", &read) != 1) {
            return false;
        }
        number = static_cast<std::int32_t>(read);
        return true;
    }
    unsigned int read = 0;
    if (std::sscanf(text, form == Form::Hex4 ? "%4x" : "%x", &read) != 1) {
        return false;
    }
    number = static_cast<std::int32_t>(read);
    return true;
}

// The echo line of an address switch: the number's bit pattern in lowercase
// hexadecimal, at least four digits for Hex4.
void EchoHex(const char* echo, Form form, std::int32_t number) {
    char line[96];
    std::snprintf(line, sizeof line, form == Form::Hex4 ? "%s%04x" : "%s%x", echo,
                  static_cast<unsigned>(number));
    Say(line);
}

// The version switch: only 1 and 2 (of the low 16 bits) are accepted, and 2
// brings the second game's addresses, which a later /x or /c overrides.
bool ApplyVersion(const SwitchRule& rule, std::uint16_t version, DumpLayout& layout) {
    if (version != 1 && version != 2) {
        Say(rule.failure);
        return false;
    }
    layout.*rule.field = version;
    Say(("Parsed option /v " + std::to_string(version) + " as the version").c_str());
    if (version == 2) {
        Say("Re-tooling for BoulderDash 2.");
        layout.excave = kVersion2Excave;
        layout.coldata = kVersion2Coldata;
    }
    return true;
}

}  // namespace

bool ReadSwitches(cCommandLine& commandLine, DumpLayout& layout) {
    for (const SwitchRule& rule : kSwitchRules) {
        const char* value = nullptr;
        if (!commandLine.GetSwitchValue(rule.letter, &value)) {
            continue;
        }
        commandLine.MarkSwitchUsed(rule.letter);
        std::int32_t number = 0;
        if (!ReadNumber(value, rule.form, number)) {
            Say(rule.failure);
            return false;
        }
        // The field keeps the low 16 bits; the echo shows the number as read.
        const auto field = static_cast<std::uint16_t>(number);
        if (rule.form == Form::Version) {
            if (!ApplyVersion(rule, field, layout)) {
                return false;
            }
            continue;
        }
        layout.*rule.field = field;
        if (rule.field == &DumpLayout::origin) {
            layout.origin_given = true;
        }
        if (rule.field == &DumpLayout::excave) {
            layout.excave_given = true;
        }
        EchoHex(rule.echo, rule.form, number);
    }
    return true;
}

bool TakeSwitches(cCommandLine& commandLine, DumpLayout& layout) {
    if (!ReadSwitches(commandLine, layout)) {
        return false;
    }
    if (commandLine.HasSwitchWarnings()) {
        std::ostringstream warnings;
        commandLine.ReportSwitchWarnings(warnings);
        Say(warnings.str().c_str());
    }
    return true;
}
