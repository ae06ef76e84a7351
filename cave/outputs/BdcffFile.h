#pragma once
// The cave as a BDCFF cave file, as it stands in the dump, for a cave editor
// to open and a player to play on from that moment.

#include <string>

#include "CaveFacts.h"
#include "OutputSource.h"

struct BdcffResult {
    bool made;
    std::string text;  // the file when made, else the refusal line ("!...!")
};

// The file, or a refusal when a tile holds a code the game does not use: a
// cave file cannot hold it, and without it the cave would not be the one in
// the dump.
BdcffResult MakeBdcffFile(const CaveFacts& facts);

// The name a cave file gives the cave: the input's name without its folders
// ('/' and '\' separate folders on every system, so that every build writes
// the same file), control characters made '_'.
std::string CaveNameOf(const char* inputName);

// The cave file as an output of the table: made from the cave's facts, or
// refused as MakeBdcffFile refuses it.
EncodedOutput EncodeBdcffOutput(const cOutputSource& source);
