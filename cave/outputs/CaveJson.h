#pragma once
// The cave as JSON (formatVersion 2): its size, the game's version, the text
// map's rows and the lattice's codes, the counts, the exits, Rockford (the
// first) and every Rockford and in-box, the colours, and the game's cave it
// was built from ("definition", null when the cave is not named). Written by
// hand in a fixed order, so that the same cave always gives the same bytes.

#include <string>

#include "CaveFacts.h"
#include "OutputSource.h"

std::string CaveJsonFile(const CaveFacts& facts);

// The JSON as an output of the table: made from the cave's facts.
EncodedOutput EncodeJsonOutput(const cOutputSource& source);
