#include "CavesText.h"

#include "outputs/CaveFacts.h"
#include "outputs/TextMap.h"

std::string LevelHeading(const GameCave& cave, const GameLevel& level) {
    return cave.name + ", level " + std::to_string(level.level) + ": " +
           std::to_string(level.diamondsNeeded) + " diamonds needed, " +
           std::to_string(level.time) + " seconds";
}

std::string CavesTextFile(const std::vector<GameCave>& caves) {
    std::string text;
    for (const GameCave& cave : caves) {
        for (const GameLevel& level : cave.levels) {
            if (!text.empty()) {
                text += "\n";
            }
            text += LevelHeading(cave, level) + "\n";
            const CaveFacts facts{level.map, {0, 0, 0}, 1, ""};
            for (unsigned row = 0; row < kMapRows; ++row) {
                text += TextMapRow(facts, row) + "\n";
            }
        }
    }
    return text;
}
