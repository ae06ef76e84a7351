#pragma once
// The cave as JSON: its size, the text map's rows, the counts, the exits,
// Rockford and the colours. Written by hand in a fixed order, so that the
// same cave always gives the same bytes.

#include <string>

#include "CaveFacts.h"
#include "OutputSource.h"

std::string CaveJsonFile(const CaveFacts& facts);

// The JSON as an output of the table: made from the cave's facts.
EncodedOutput EncodeJsonOutput(const cOutputSource& source);
