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

// The caves an output holds, in play order: all, or the one of a play
// index. Each cave's levels are built when it is asked for, so that a
// writer that takes them one at a time never holds a whole game's maps.
class cChosenCaves {
public:
    // cave: a play index, or -1 for every cave.
    cChosenCaves(const std::vector<GameCave>& caves, int cave, unsigned firstLevel,
                 unsigned lastLevel);
    std::size_t Count() const { return chosen.size(); }
    // The i-th cave with its levels' maps built.
    GameCave Built(std::size_t i) const;

private:
    std::vector<const GameCave*> chosen;
    unsigned firstLevel;
    unsigned lastLevel;
};

// The BDCFF game file of every cave the table holds (or of the one of play
// index `cave`), all five levels each, its game named after the dump.
std::string GameBdFile(const GameRead& game, const char* inputName, int cave);
