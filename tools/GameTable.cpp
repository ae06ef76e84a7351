#include "GameTable.h"

#include <cstring>

#include "outputs/BdcffFile.h"
#include "CaveMap.h"
#include "job/CaveRun.h"
#include "GameFile.h"
#include "ReportLine.h"

namespace {

GameCave CaveOf(const CaveDefinition& definition) {
    GameCave cave{definition.playIndex,
                  definition.name,
                  definition.intermission,
                  definition.diamondValue,
                  definition.extraDiamondValue,
                  {definition.colours[0], definition.colours[1], definition.colours[2]},
                  definition.amoebaTime,
                  definition.magicWallTime,
                  {}};
    for (unsigned level = 1; level <= kGameLevels; ++level) {
        GameLevel built{level, definition.diamondsNeeded[level - 1], definition.time[level - 1], {}};
        const CaveMap map = BuildCaveMap(definition, level);
        std::memcpy(built.map, map.data(), sizeof built.map);
        cave.levels.push_back(built);
    }
    return cave;
}

}  // namespace

bool ReadGameTable(const DumpRam& ram, GameRead& game) {
    auto table = std::make_shared<CaveTable>(ReadCaveTable(ram.Memory()));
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
    game.table = std::move(table);
    return true;
}

std::string GameBdFile(const GameRead& game, const char* inputName, int cave) {
    return MakeGameFile(*game.table, CaveNameOf(inputName), cave);
}
