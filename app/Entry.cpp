#include "Entry.h"

#include <cstdio>
#include <cstring>
#include <iostream>
#include <new>
#include <string>

#include "LayoutSwitches.h"
#include "ReportLine.h"
#include "StandardStreams.h"
#include "cCommandLine.h"
#include "cFileException.h"
#include "cHeldOutput.h"
#include "job/CaveStreams.h"
#include "job/DumpLayout.h"
#include "job/RenderCave.h"

namespace {

constexpr const char* kOutOfMemory = "!Out of memory!";

// The two arguments that stand alone: "--help", the usage text, and
// "--version", the program's version; each only as the one argument, and
// status 0. True when argv is one of them, after writing it.
bool AnswerAlone(std::int32_t argc, const char* const* argv) {
    if (argc != 2) {
        return false;
    }
    if (std::strcmp(argv[1], "--help") == 0) {
        PrintUsage();
        return true;
    }
    if (std::strcmp(argv[1], "--version") == 0) {
        Say("quorvex " QUORVEX_VERSION);
        return true;
    }
    return false;
}

int Run(std::int32_t argc, const char* const* argv) {
    if (AnswerAlone(argc, argv)) {
        return 0;
    }
    cCommandLine commandLine(argc, argv);

    if (commandLine.GetArgCount() < 2) {
        Say("!Must specify both an input and output file!");
        PrintUsage();
        return 1;
    }
    if (commandLine.GetArgCount() > 2) {
        Say(("!Parsing error ('" + std::string(commandLine.GetArg(0)) + "')!").c_str());
        PrintUsage();
        return 1;
    }

    const char* inputName = commandLine.GetArg(0);
    const char* outputName = commandLine.GetArg(1);
    // Before the first line: a standard stream that either name leads to is
    // one of the run's files and gets nothing. Standard output being one of
    // them sends the whole report to standard error, and refuses the run
    // once the switches are taken, unless a switch refused it first.
    // Otherwise every line goes out as it is written.
    cHeldOutput report(std::cout, std::cerr, NamedStandardStreams());
    try {
        const char* streamRefusal = CheckStreamsByName(report, inputName, outputName);
        DumpLayout layout;
        if (!TakeSwitches(commandLine, layout)) {
            return 1;
        }
        if (streamRefusal != nullptr) {
            Say(streamRefusal);
            return 1;
        }
        return RenderCave(layout, inputName, outputName, report);
    } catch (const cFileException& failure) {
        Say("!");
        Say((std::string(failure.what()) + "!").c_str());
        // Which file, in plain words, where the cave job could tell.
        report.SayHint();
        return 1;
    } catch (const std::bad_alloc&) {
        Say(kOutOfMemory);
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

int RunQuorvex(std::int32_t argc, const char* const* argv) {
    // Every line is flushed as it is written. A line that cannot be written
    // (its reader gone, the disk behind a redirection full) is lost, and so
    // is the rest of the report: the stream stays failed. The run goes on,
    // and its status is the picture's: 0 when the bitmap was written.
    try {
        return Run(argc, argv);
    } catch (const std::bad_alloc&) {
        // Out of memory ends the run like any other failure rather than
        // abnormally.
        Say(kOutOfMemory);
        return 1;
    }
}
