#pragma once
// The job of quorvex-caves: the dump read as quorvex reads it (every file
// quorvex reads, the same switches, the same refusals and report lines up
// to the blocks' checks), the cave table found in it, and the output made
// whole in memory before it is written, through the file library, to the
// output file or to standard output.

#include <cstdint>
#include <streambuf>

#include "CavesOptions.h"
#include "job/DumpLayout.h"

class cHeldOutput;

struct CavesTarget {
    const char* inputName;
    const char* outputName;  // null: standard output
    CavesFormat format;
    unsigned level;  // the sheet's level and, when given, the only level of the text and JSON
    bool levelGiven;
    int cave;  // the one cave kept, or -1
    // Standard output's own buffer, which the output goes to when outputName
    // is null (the report then writing to standard error).
    std::streambuf* standardOutput;
};

int MakeCaves(const DumpLayout& layout, const CavesTarget& target, cHeldOutput& report);
