#pragma once
// The live cave named after the game's cave it was built from: the lattice
// matched, tile by tile, against the start map of every cave and level the
// dump's cave table defines. The best match names the cave when it is
// clear: at least 704 of the 880 tiles as at its start, and at least 88
// more than the best of any other cave. Levels of one cave that build the
// same map name the lowest of them.

#include <cstdint>
#include <string>
#include <vector>

#include "CaveTable.h"

constexpr unsigned kClearMatchTiles = 704;
constexpr unsigned kClearMatchMargin = 88;

struct LiveCaveName {
    bool tableFound = false;
    std::string noTable;  // why there is no table, when there is none
    bool named = false;   // a clear match
    // The best match (named or not) and the best of the other caves.
    std::string name;  // "Cave G"
    unsigned level = 0;
    unsigned tilesAsAtStart = 0;
    std::string otherName;  // empty when the table holds one cave only
    unsigned otherTiles = 0;
    // Every level of the named cave whose map is the named level's.
    std::vector<unsigned> sameMapLevels;
    // The named level's values.
    unsigned diamondsNeeded = 0;
    unsigned time = 0;
    unsigned diamondValue = 0;
    unsigned extraDiamondValue = 0;
    unsigned startDiamonds = 0;  // the diamonds of its start map

    // "Cave G, level 3 (867 of 880 tiles as at its start)", with the
    // levels that build the same map; or why the cave is not named.
    std::string Line() const;
};

// Whether two element codes are the same element as the text map shows it
// (a code the game marks as moved in this frame is its element).
bool SameTile(std::uint8_t live, std::uint8_t start);

// The diamonds on a map as a cave file writes them (lying, falling, and
// explosions that end as one).
unsigned DiamondsOf(const std::uint8_t* map);

// lattice: 880 codes, row after row.
LiveCaveName NameLiveCave(const CaveTable& table, const std::uint8_t* lattice);
