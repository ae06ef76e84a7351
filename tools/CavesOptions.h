#pragma once
// The command line of quorvex-caves: quorvex's switches (/b /o /v /x /c /g
// /l, "/" or "-", a letter and ":value"), the companion's own options
// (--level N, --cave NAME, --format F, --help, --version, "--" to end
// them), then DUMP and OUTPUT. Options and switches come before the two
// names, in any order; the first argument that is neither, and every one
// after it, is a name.

#include <cstdint>
#include <string>
#include <vector>

// What the output holds, chosen by the output's name (or --format for "-").
enum class CavesFormat : std::uint8_t { none, game, text, json, sheet };

struct CavesOptions {
    bool help = false;
    bool version = false;
    // quorvex's switches, as given, then the plain arguments: what
    // cCommandLine reads (with a program name in front).
    std::vector<const char*> switchArgs;
    std::vector<const char*> names;
    unsigned level = 0;                      // 1 to 5; 0 when --level was not given
    int cave = -1;                           // the play index of --cave's cave; -1: all
    CavesFormat format = CavesFormat::none;  // from --format
    // A refusal of the command line, without its "!" marks; empty when none.
    std::string refusal;
};

CavesOptions ReadCavesOptions(std::int32_t argc, const char* const* argv);

// The format of an output name: ".bd", ".txt", ".json" or ".png" at its end,
// in any case; none for any other name.
CavesFormat CavesFormatOf(const char* outputName);
