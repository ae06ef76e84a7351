/*
 * Sets up a cave job's shared state and reports its refusals.
 */
#include "CaveRun.h"

#include "cFileStamp.h"

CaveRun::CaveRun(const DumpLayout& layout, cHeldOutput& report, cFile& input)
    : layout(layout), report(report), input(input) {}

// Defined here because unique_ptr needs the complete cFileStamp to delete it.
CaveRun::~CaveRun() = default;

bool Refuse(const char* line) {
    Say(line);
    return false;
}
