#pragma once
// The job of quorvex-caves: the dump read as quorvex reads it (every file
// quorvex reads, the same switches, the same refusals and report lines up
// to the blocks' checks), the cave table found in it, and the output made
// whole in memory before it is written, through the file library, to the
// output file or to standard output.

#include <cstdint>

#include "CavesOptions.h"
#include "job/DumpLayout.h"

class cHeldOutput;

struct CavesTarget {
    const char* inputName;
    const char* outputName;  // null: standard output, the report then on standard error
    CavesFormat format;
    unsigned level;  // the sheet's level and, when given, the only level of the text and JSON
    bool levelGiven;
    int cave;  // the play index of the one cave kept, or -1
};

int MakeCaves(const DumpLayout& layout, const CavesTarget& target, cHeldOutput& report);
