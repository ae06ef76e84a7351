#include "Entry.h"

#include <cstdio>
#include <iostream>
#include <new>

#include "ReportLine.h"
#include "StandardStreams.h"
#include "cCommandLine.h"
#include "cFileException.h"
#include "cHeldOutput.h"
#include "job/CaveStreams.h"
#include "job/DumpLayout.h"
#include "job/RenderCave.h"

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
    std::cout << "Parsed option /v " << version << " as the version" << std::endl;
    if (version == 2) {
        Say("Re-tooling for BoulderDash 2.");
        layout.excave = kVersion2Excave;
        layout.coldata = kVersion2Coldata;
    }
    return true;
}

// Takes the switches in their fixed order. False after a refusal was printed.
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

int Run(std::int32_t argc, const char* const* argv) {
    cCommandLine commandLine(argc, argv);

    if (commandLine.GetArgCount() < 2) {
        Say("!Must specify both an input and output file!");
        PrintUsage();
        return 1;
    }
    if (commandLine.GetArgCount() > 2) {
        std::cout << "!Parsing error ('" << commandLine.GetArg(0) << "')!" << std::endl;
        PrintUsage();
        return 1;
    }

    // A standard output that a file name can lead to (a regular file, a
    // device, a terminal, a pipe that /dev/stdout names) may be the dump or
    // the picture, which must get none of the report: the switches' echo
    // lines wait until the cave job knows. A closed one, or a socket, gets
    // every line as it is written.
    cHeldOutput report(std::cout, std::cerr, NamedStandardStreams());
    if ((report.NamedStreams() & kStandardOutput) != 0) {
        report.Hold();
    }
    try {
        DumpLayout layout;
        const bool accepted = ReadSwitches(commandLine, layout);
        if (accepted && commandLine.HasSwitchWarnings()) {
            commandLine.ReportSwitchWarnings(std::cout);
            std::cout << std::endl;
        }
        if (!accepted) {
            // Refused before the dump is opened: the names alone tell
            // whether the echo may go out.
            if (report.IsHolding() &&
                CheckStreamsByName(report, commandLine.GetArg(0), commandLine.GetArg(1))) {
                report.Release();
            }
            return 1;
        }
        return RenderCave(layout, commandLine.GetArg(0), commandLine.GetArg(1), report);
    } catch (const cFileException& failure) {
        if (std::ostream* stream = report.ReportStream()) {
            *stream << "!" << std::endl;
            *stream << failure.what() << "!" << std::endl;
        }
        return 1;
    } catch (const std::bad_alloc&) {
        report.Release();
        throw;
    }
}

}  // namespace

void PrintUsage() {
    static const char* const lines[] = {
        "",
        "BoulderDash cave dumper (c64 implementation).",
        "Creates a bitmap image of the current cave from a memory dump of the game.",
        "v0.4",
        "",
        "Quorvex [/b:base_addr] [/o:origin] [/v:version_no]",
        "            [/x:excave] [/c:coldata] [/g:chardata]",
        "            [/l:lattice ] InputFile OutputFile",
        "",
        "  base_addr  : The c64 address to assign to the origin of the InputFile.",
        "               Defaults to $0000. Hex number.",
        "  origin     : Set where mapping begins. Measured in bytes from the start of",
        "               the InputFile. Defaults to $0. Hex number.",
        "  version_no : The BoulderDash version number. Currently 1 (default) or 2.",
        "  excave     : The address of the expanded cave. Hex number.",
        "  coldata    : The address of the colour data. Hex number.",
        "  chardata   : The address of the charcter data. Hex number.",
        "  lattice    : The address of the lattice (for hidden out-boxes). Hex number.",
        "  InputFile  : The memory dump from which to generate the cave bitmap.",
        "  OutputFile : The name of the bitmap to create.",
        "",
    };
    for (const char* line : lines) {
        Say(line);
    }
}

int RunQuorvex(std::int32_t argc, const char* const* argv) {
    // Every line is flushed as it is written. A line that cannot be written
    // (its reader gone, the disk behind a redirection full) is lost, and so
    // is the rest of the report: the stream stays failed. The run goes on,
    // and its status is the picture's: 0 when the bitmap was written. A
    // closed standard output whose descriptor the dump then takes is refused
    // by the cave job, as any dump that is standard output.
    try {
        return Run(argc, argv);
    } catch (const std::bad_alloc&) {
        // Out of memory ends the run like any other failure rather than
        // abnormally.
        std::cout << "!Out of memory!" << std::endl;
        return 1;
    }
}
