#include "Entry.h"

#include <cstdio>
#include <iostream>
#include <new>
#include <sstream>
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

int Run(std::int32_t argc, const char* const* argv) {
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
            std::ostringstream warnings;
            commandLine.ReportSwitchWarnings(warnings);
            Say(warnings.str().c_str());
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
        Say("!Out of memory!");
        return 1;
    }
}
