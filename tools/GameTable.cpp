/*
 * Reads the dump's cave table once, keeps it in GameRead, and makes the caves and the game file
 * from it. The caves, and copies of them, point into that table's definitions, so the table must
 * outlive them. ReadGameTable has to succeed before GameBdFile, which dereferences the table.
 */
#include "GameTable.h"

#include <cstring>

#include "CaveMap.h"
#include "GameFile.h"
#include "ReportLine.h"
#include "job/CaveRun.h"
#include "outputs/BdcffFile.h"

namespace {

// Values go in by position, so their order must match GameCave's fields. The definition's address
// is kept: pass an element of the table, never a temporary.
GameCave CaveOf(const CaveDefinition& definition) {
    return {definition.playIndex,
            definition.name,
            definition.intermission,
            definition.diamondValue,
            definition.extraDiamondValue,
            {definition.colours[0], definition.colours[1], definition.colours[2]},
            definition.amoebaTime,
            definition.magicWallTime,
            {},
            &definition};
}

}  // namespace

bool ReadGameTable(const DumpRam& ram, GameRead& game) {
    auto table = std::make_shared<CaveTable>(ReadCaveTable(ram.Memory()));
    // A refusal returns before game is touched.
    if (!table->found) {
        return Refuse(("!" + table->reason + "!").c_str());
    }
    for (const TableNote& note : table->notes) {
        Say(note.text.c_str());
    }
    Say(("Cave table: " + std::to_string(table->caves.size()) + " of 20 caves read").c_str());
    for (const CaveDefinition& definition : table->caves) {
        game.caves.push_back(CaveOf(definition));
    }
    // Moving the pointer leaves the table itself in place, so the definition pointers taken above
    // stay valid.
    game.table = std::move(table);
    return true;
}

GameCave WithLevels(const GameCave& cave, unsigned firstLevel, unsigned lastLevel) {
    GameCave built = cave;
    // firstLevel must not exceed lastLevel, as the unsigned subtraction could wrap to a huge
    // count.
    built.levels.reserve(lastLevel - firstLevel + 1);
    const CaveDefinition& definition = *cave.definition;
    for (unsigned level = firstLevel; level <= lastLevel; ++level) {
        // Levels count from 1 and the arrays from 0: level 5 reads entry 4.
        GameLevel made{level, definition.diamondsNeeded[level - 1], definition.time[level - 1], {}};
        const CaveMap map = BuildCaveMap(definition, level);
        std::memcpy(made.map, map.data(), sizeof made.map);
        built.levels.push_back(made);
    }
    return built;
}

std::string GameBdFile(const GameRead& game, const char* inputName, int cave) {
    return MakeGameFile(*game.table, CaveNameOf(inputName), cave);
}
