#pragma once
// The game's cave table as the companion uses it: found in the RAM copied
// out of the dump, every cave's maps built, and the BDCFF game file made.

#include <memory>
#include <string>
#include <vector>

#include "CaveTable.h"
#include "GameCaves.h"
#include "job/CaveTableRead.h"

struct GameRead {
    std::vector<GameCave> caves;             // in play order, without their levels
    std::shared_ptr<const CaveTable> table;  // the table as read, for the game file
};

// Finds the table and builds every cave it defines, with the report's lines
// (the table, each odd byte met, each cave left out and why). False after a
// refusal was printed: a dump without the table.
bool ReadGameTable(const DumpRam& ram, GameRead& game);

// The cave with the levels an output holds (1 to 5), their maps built.
GameCave WithLevels(const GameCave& cave, unsigned firstLevel, unsigned lastLevel);

// The BDCFF game file of every cave the table holds (or of the one of play
// index `cave`), all five levels each, its game named after the dump.
std::string GameBdFile(const GameRead& game, const char* inputName, int cave);
