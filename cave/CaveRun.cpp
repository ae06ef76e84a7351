/*
 * Keeps the job's references and writes each report line flushed; a refusal prints its line and
 * yields false.
 */
#include "CaveRun.h"

#include <iostream>

#include "cFileStamp.h"

CaveRun::CaveRun(const DumpLayout& layout, cHeldOutput& report, cFile& input)
    : layout(layout), report(report), input(input) {}

CaveRun::~CaveRun() = default;

void Say(const char* line) { std::cout << line << std::endl; }

bool Refuse(const char* line) {
    Say(line);
    return false;
}
