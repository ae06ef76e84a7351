#include "app/Entry.h"

#include <cstdio>
#include <ios>
#include <iostream>
#include <new>

#include "app/DumpLayout.h"
#include "app/cCommandLine.h"
#include "cave/RenderCave.h"
#include "filelib/cFileException.h"

namespace {

void Say(const char* line) { std::cout << line << std::endl; }

// How a switch's value is read and what is said about it.
enum class Form { Hex4, Hex, Decimal };

struct SwitchRule {
    char letter;
    Form form;
    const char* failure;
    const char* echo;  // the echo line up to the number
};

// Reads a switch value the way sscanf reads it with "%4x", "%x" or "%d":
// leading blanks skipped, text after the number ignored. True when one
// number was read; the number is the 32-bit integer as read.
bool ReadNumber(const char* text, Form form, std::int32_t& number) {
    if (text == nullptr) {
        return false;
    }
    if (form == Form::Decimal) {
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

// Takes the switches in their fixed order. False after a refusal was printed.
bool ReadSwitches(cCommandLine& commandLine, DumpLayout& layout) {
    static const SwitchRule rules[] = {
        {'b', Form::Hex4, "!Bad input address!", "Parsed option /b with address $"},
        {'o', Form::Hex, "!Bad offset address!", "Parsed option /o with offset $"},
        {'v', Form::Decimal, "!The '/v' option only supports 1 (default) or 2 as a parameter!",
         nullptr},
        {'x', Form::Hex4, "!Bad address in /x option!", "Parsed option /x with address $"},
        {'c', Form::Hex4, "!Bad address in /c option!", "Parsed option /c with address $"},
        {'g', Form::Hex4, "!Bad address in /g option!", "Parsed option /g with address $"},
        {'l', Form::Hex4, "!Bad address in /l option!", "Parsed option /l with address $"},
    };
    for (const SwitchRule& rule : rules) {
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
        const auto field = static_cast<std::uint16_t>(number);
        switch (rule.letter) {
            case 'b':
                layout.base_addr = field;
                break;
            case 'o':
                layout.origin = field;
                break;
            case 'v': {
                if (field != 1 && field != 2) {
                    Say(rule.failure);
                    return false;
                }
                layout.version_no = field;
                std::cout << "Parsed option /v " << field << " as the version" << std::endl;
                if (field == 2) {
                    Say("Re-tooling for BoulderDash 2.");
                    layout.excave = kVersion2Excave;
                    layout.coldata = kVersion2Coldata;
                }
                continue;
            }
            case 'x':
                layout.excave = field;
                break;
            case 'c':
                layout.coldata = field;
                break;
            case 'g':
                layout.chardata = field;
                break;
            default:
                layout.lattice = field;
                break;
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

    try {
        DumpLayout layout;
        if (!ReadSwitches(commandLine, layout)) {
            return 1;
        }
        if (commandLine.HasSwitchWarnings()) {
            commandLine.ReportSwitchWarnings(std::cout);
            std::cout << std::endl;
        }
        return RenderCave(layout, commandLine.GetArg(0), commandLine.GetArg(1));
    } catch (const cFileException& failure) {
        std::cout << "!" << std::endl;
        std::cout << failure.what() << "!" << std::endl;
        return 1;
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

namespace {

int RunUnlessOutOfMemory(std::int32_t argc, const char* const* argv) {
    try {
        return Run(argc, argv);
    } catch (const std::bad_alloc&) {
        // Out of memory ends the run like any other failure rather than
        // abnormally.
        std::cout << "!Out of memory!" << std::endl;
        return 1;
    }
}

}  // namespace

int RunQuorvex(std::int32_t argc, const char* const* argv) {
    // Every line is flushed as it is written. A line that cannot be written
    // (standard output closed, its reader gone, the disk behind a redirection
    // full) ends the run there as a failure: unwinding closes whatever was
    // made so far, nothing further is done, and the status is 1, so a run
    // whose report was lost never passes for a success. There is nowhere
    // left to say so; the error stream stays unused.
    const std::ios::iostate callersMask = std::cout.exceptions();
    int status = 1;
    try {
        std::cout.exceptions(callersMask | std::ios::badbit);
        status = RunUnlessOutOfMemory(argc, argv);
    } catch (const std::ios_base::failure&) {
        status = 1;
    }
    std::cout.exceptions(callersMask);
    return status;
}
