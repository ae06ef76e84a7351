#pragma once
// The cave as text: the map (22 lines of 40 characters, one per tile), the
// legend of the characters that are no cave-file letter, and the counts.

#include <string>

#include "CaveFacts.h"
#include "OutputSource.h"

// One row of the map, 40 characters.
std::string TextMapRow(const CaveFacts& facts, unsigned row);

// The whole text file, plain ASCII with LF line ends.
std::string CaveTextFile(const CaveFacts& facts);

// The text file as an output of the table: made from the cave's facts.
EncodedOutput EncodeTextOutput(const cOutputSource& source);
