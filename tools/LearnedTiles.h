#pragma once
// The game's graphics as the live cave teaches them: the live cave shows each
// tile of its map (the lattice, 40 x 22) as 2 x 2 characters of the expanded
// cave (80 x 44) in the game's character set. For each element (TileGroups)
// the tile of the 2 x 2 characters that most of its tiles show is learned,
// a tie going to the one met first in reading order. An element the live cave
// does not hold is not learned: nothing is made up for it.

#include <cstdint>
#include <string>

#include "TileGroups.h"

// The live cave's blocks the tiles are learned from.
struct LiveCave {
    const std::uint8_t* lattice;  // 880 element codes, row after row
    const std::uint8_t* cave;     // 3520 character codes, row after row
    const std::uint8_t* charSet;  // 256 characters of 8 bytes
};

struct LearnedTiles {
    bool learned[kTileGroups] = {};
    // The character codes of a learned element's tile: top left, top right,
    // bottom left, bottom right.
    std::uint8_t chars[kTileGroups][4] = {};
    // The live cave's character set, which the tiles are drawn from.
    std::uint8_t charSet[256 * 8] = {};

    bool AnyLearned() const;
    // The names of the elements not learned, in the groups' order, with
    // their text-map characters: "in-box (P), Rockford appearing (&)".
    std::string UnlearnedList() const;
};

LearnedTiles LearnTiles(const LiveCave& live);
