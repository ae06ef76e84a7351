#pragma once
// The switches that place the dump and the game's blocks in it (/b /o /v /x
// /c /g /l): read from the command line in their fixed order, each accepted
// value echoed, a bad one refused with its "!" line. quorvex and the cave
// companion read them alike.

#include "job/DumpLayout.h"

class cCommandLine;

// Takes the switches in their fixed order, whatever their order on the
// command line, into layout. False after a refusal was printed.
bool ReadSwitches(cCommandLine& commandLine, DumpLayout& layout);

// The switches taken, then the command line's warnings of the switches it
// ignored, as one report line. False after a refusal was printed.
bool TakeSwitches(cCommandLine& commandLine, DumpLayout& layout);
