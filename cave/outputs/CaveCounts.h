#pragma once
// The counts of the cave as it stands in the dump: what lies where on the
// lattice, by the game's elements. Columns and rows count from 0 at the top
// left.

#include <cstdint>
#include <vector>

#include "CaveFacts.h"

struct TilePlace {
    std::uint8_t column;
    std::uint8_t row;
};

struct OutBox {
    TilePlace place;
    bool open;
    bool onBorder;  // the picture outlines it
};

struct UnusedCode {
    std::uint8_t code;
    TilePlace place;
};

// By the way a fly faces: left, up, right, down.
struct ByFacing {
    unsigned left = 0;
    unsigned up = 0;
    unsigned right = 0;
    unsigned down = 0;
    unsigned Total() const { return left + up + right + down; }
};

struct CaveCounts {
    unsigned diamonds = 0;  // lying and falling
    unsigned diamondsFalling = 0;
    unsigned boulders = 0;  // lying and falling
    unsigned bouldersFalling = 0;
    ByFacing fireflies;
    ByFacing butterflies;
    unsigned amoeba = 0;
    unsigned magicWall = 0;
    unsigned growingWall = 0;
    unsigned explosionsToSpace = 0;
    unsigned explosionsToDiamond = 0;
    unsigned inBoxes = 0;
    std::vector<OutBox> outBoxes;  // row after row
    unsigned openOutBoxes = 0;
    unsigned closedOutBoxes = 0;
    unsigned borderOutBoxes = 0;
    // Rockford, or Rockford appearing: the first in row order, and how many.
    unsigned rockfords = 0;
    TilePlace rockford = {0, 0};
    bool rockfordAppearing = false;
    std::vector<UnusedCode> unused;  // row after row
};

CaveCounts CountCave(const CaveFacts& facts);
