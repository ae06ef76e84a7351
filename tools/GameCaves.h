#pragma once
// The game's caves as the companion's outputs take them: in play order, each
// with its name, its values and the map of each level an output holds as it
// stands at the level's start.

#include <cstdint>
#include <string>
#include <vector>

#include "CaveDefinition.h"

constexpr unsigned kGameLevels = 5;
constexpr unsigned kLevelTiles = 40 * 22;

struct GameLevel {
    unsigned level;  // 1 to 5
    unsigned diamondsNeeded;
    unsigned time;                  // the game's seconds
    std::uint8_t map[kLevelTiles];  // element codes, row after row
};

struct GameCave {
    unsigned playIndex;  // 0 to 19, in the order the game plays the caves
    std::string name;    // "Cave A" ... "Intermission 4"
    bool intermission;
    unsigned diamondValue;
    unsigned extraDiamondValue;
    std::uint8_t colours[3];  // the C64 colour codes of colours 1 to 3
    unsigned amoebaTime;
    unsigned magicWallTime;
    std::vector<GameLevel> levels;     // the levels an output holds, in order
    const CaveDefinition* definition;  // what the levels' maps are built from
};
