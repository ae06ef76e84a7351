/*
 * Turns the arguments into one run of the job and into the exit status. ReadCavesOptions splits
 * them first, and help, version or a refused option ends the run there. What is left is rebuilt as
 * a plain list of switches and names for cCommandLine, and the layout taken from it goes to
 * MakeCaves together with a CavesTarget. Two objects steer the report meanwhile: cReportOnError
 * swaps the buffer of std::cout, and cHeldOutput is made after it, so it is gone before the buffer
 * is put back.
 */
#include "CavesEntry.h"

#include <cstring>
#include <iostream>
#include <new>
#include <string>
#include <vector>

#include "CavesJob.h"
#include "CavesOptions.h"
#include "LayoutSwitches.h"
#include "ReportLine.h"
#include "StandardStreams.h"
#include "cCommandLine.h"
#include "cFileException.h"
#include "cHeldOutput.h"
#include "job/CaveStreams.h"

#ifndef QUORVEX_VERSION
#error "QUORVEX_VERSION is defined by the build"
#endif

namespace {

// The calls in Run pass the count 2 by hand, so a line added here has to be counted there too.
constexpr const char* kUsage[] = {
    "usage: quorvex-caves [options] DUMP OUTPUT",
    "Try 'quorvex-caves --help' for more.",
};

// The limits named here are kept in CavesOptions.cpp: the levels, the format words and the
// endings. A change there has to be made here as well; the number of lines follows from sizeof.
constexpr const char* kHelp[] = {
    "usage: quorvex-caves [options] DUMP OUTPUT",
    "",
    "Writes the caves of the game, as the cave table in DUMP defines them,",
    "to OUTPUT. DUMP is any file quorvex reads: a raw memory dump, a",
    "snapshot, compressed or not. The output's name chooses what is written:",
    "  *.bd    a BDCFF game file of every cave and level (game.bd)",
    "  *.txt   every cave's maps in the text map's letters (caves.txt)",
    "  *.json  every cave's values and maps as JSON (caves.json)",
    "  *.png   a sheet of every cave of one level (sheet.png), drawn in",
    "          the graphics the live cave in DUMP shows",
    "  -       standard output (the text unless --format says otherwise);",
    "          the report then goes to standard error",
    "",
    "Options:",
    "  --level N    the sheet's level, 1 to 5 (default 1); the only level",
    "               of the text and the JSON (default all five)",
    "  --cave NAME  only this cave: A to P, or I1 to I4",
    "  --format F   what '-' writes: txt, json, bd or png",
    "  --help       print this help and exit",
    "  --version    print the version and exit",
    "  --           end of options",
    "",
    "quorvex's switches place the dump and the live cave in it, with the",
    "same meanings: /b:base_addr /o:origin /v:version_no /x:excave",
    "/c:coldata /g:chardata /l:lattice.",
    "",
    "Example:",
    "  quorvex-caves cave.vsf game.bd",
    "",
    "See the manual pages quorvex-caves(1) and quorvex(1).",
};

void PrintLines(const char* const* lines, std::size_t count) {
    for (std::size_t i = 0; i < count; ++i) {
        Say(lines[i]);
    }
}

// The report goes to standard error while standard output takes the
// output (written through the file library, not the stream); the stream's
// own buffer comes back on every path.
class cReportOnError {
public:
    // rdbuf with an argument returns the buffer it replaces, so one call both redirects and
    // remembers. Null stands for no swap and tells the destructor to leave the stream alone.
    explicit cReportOnError(bool swap)
        : saved(swap ? std::cout.rdbuf(std::cerr.rdbuf()) : nullptr) {}
    // A copy's destructor would put the buffer back while the first object still counts on the
    // swap.
    cReportOnError(const cReportOnError&) = delete;
    cReportOnError& operator=(const cReportOnError&) = delete;
    ~cReportOnError() {
        if (saved != nullptr) {
            std::cout.rdbuf(saved);
        }
    }

private:
    std::streambuf* saved;
};

// The output's format: by the output's name, or for "-" by --format (the
// text when none is given). Null after a refusal was printed.
bool FormatOf(const CavesOptions& options, bool toStandardOutput, CavesFormat& format) {
    if (toStandardOutput) {
        format = options.format == CavesFormat::none ? CavesFormat::text : options.format;
        return true;
    }
    // names[1] is read without a check here, so Run has to settle the number of names before it
    // calls.
    format = CavesFormatOf(options.names[1]);
    if (format == CavesFormat::none) {
        Say("!Output file must end in .bd, .txt, .json or .png (game.bd, caves.txt, caves.json, "
            "sheet.png)!");
        return false;
    }
    // Giving the format twice is fine when both agree: game.bd passes with --format bd and is
    // refused with --format json.
    if (options.format != CavesFormat::none && options.format != format) {
        Say("!--format does not match the output file's name!");
        return false;
    }
    return true;
}

int Run(std::int32_t argc, const char* const* argv) {
    const CavesOptions options = ReadCavesOptions(argc, argv);
    if (options.help) {
        PrintLines(kHelp, sizeof kHelp / sizeof kHelp[0]);
        // The stream's state decides the status, so help that could not be written counts as a
        // failure.
        return std::cout ? 0 : 1;
    }
    if (options.version) {
        Say("quorvex-caves " QUORVEX_VERSION);
        return std::cout ? 0 : 1;
    }
    const bool toStandardOutput =
        options.names.size() == 2 && std::strcmp(options.names[1], "-") == 0;
    const cReportOnError reportOnError(toStandardOutput);
    // Tested before the names are counted, because a refused option stops the reading before a
    // name is stored: "--level 9 cave.vsf game.bd" arrives here with no names and would otherwise
    // be told that its files are missing.
    if (!options.refusal.empty()) {
        Say(("!" + options.refusal + "!").c_str());
        PrintLines(kUsage, 2);
        return 1;
    }
    if (options.names.size() < 2) {
        Say("!Must specify both an input and output file!");
        PrintLines(kUsage, 2);
        return 1;
    }
    if (options.names.size() > 2) {
        Say(("!Parsing error ('" + std::string(options.names[0]) + "')!").c_str());
        PrintLines(kUsage, 2);
        return 1;
    }
    CavesFormat format = CavesFormat::none;
    if (!FormatOf(options, toStandardOutput, format)) {
        return 1;
    }

    // The program's own options and a "--" are left out, since cCommandLine is given only switches
    // and names. With "--level 2", one switch and two names, args holds four entries: the
    // program's name, the switch and the names.
    std::vector<const char*> args{argv[0]};
    args.insert(args.end(), options.switchArgs.begin(), options.switchArgs.end());
    args.insert(args.end(), options.names.begin(), options.names.end());
    cCommandLine commandLine(static_cast<std::int32_t>(args.size()), args.data());

    // As quorvex: before the first line, a standard stream that either name
    // leads to is one of the run's files and gets nothing; standard output
    // being one of them sends the whole report to standard error and refuses
    // the run once the switches are taken. With the output on standard
    // output the report is on standard error, and the job looks at the dump
    // itself.
    cHeldOutput report(std::cout, std::cerr, toStandardOutput ? 0 : NamedStandardStreams());
    try {
        // The result is kept until TakeSwitches is done, so a refused switch is reported ahead of
        // a refused stream.
        const char* streamRefusal =
            toStandardOutput ? nullptr
                             : CheckStreamsByName(report, options.names[0], options.names[1]);
        DumpLayout layout;
        if (!TakeSwitches(commandLine, layout)) {
            return 1;
        }
        if (streamRefusal != nullptr) {
            Say(streamRefusal);
            return 1;
        }
        // Level 0 means that none was given. The sheet then takes level 1, while levelGiven keeps
        // the difference for the text and the JSON: "--level 1" writes one level and no --level
        // writes all five, though level is 1 in both cases.
        const unsigned level = options.level == 0 ? 1 : options.level;
        const CavesTarget target{options.names[0],
                                 toStandardOutput ? nullptr : options.names[1],
                                 format,
                                 level,
                                 options.level != 0,
                                 options.cave};
        return MakeCaves(layout, target, report);
    } catch (const cFileException& failure) {
        Say("!");
        Say((std::string(failure.what()) + "!").c_str());
        // report is declared outside the try block so that it still exists here.
        report.SayHint();
        return 1;
    } catch (const std::bad_alloc&) {
        // Caught here as well as in RunQuorvexCaves because reportOnError is still alive: with "-"
        // this line goes to standard error like the rest of the report.
        Say("!Out of memory!");
        return 1;
    }
}

}  // namespace

int RunQuorvexCaves(std::int32_t argc, const char* const* argv) {
    // Takes the allocations made outside Run's own try block, such as those for the options and
    // the rebuilt arguments.
    try {
        return Run(argc, argv);
    } catch (const std::bad_alloc&) {
        Say("!Out of memory!");
        return 1;
    }
}
