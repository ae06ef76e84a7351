#pragma once
// The elements whose look the sheet learns from the live cave: the game's
// codes grouped as one element each (a scanned code, and every facing of a
// fly, with its element; a falling boulder or diamond apart from a lying
// one, since the game may draw it apart). Codes the game does not use
// belong to no group.

#include <cstdint>

struct TileGroup {
    const char* name;  // as the report and the legend give it
    char letter;       // the text map's character, for the legend
};

constexpr unsigned kTileGroups = 21;

// The groups in the order the report and the legend list them.
extern const TileGroup kTileGroupTable[kTileGroups];

// The group of an element code, or kTileGroups for a code the game does
// not use (and every code above $3F).
unsigned TileGroupOf(std::uint8_t code);
