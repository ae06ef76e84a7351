/*
 * Builds the whole text output in one string, level by level. Each cave's maps live only for their
 * turn of the outer loop, so the finished text is what accumulates, not the caves.
 */
#include "CavesText.h"

#include "outputs/CaveElements.h"

std::string LevelHeading(const GameCave& cave, const GameLevel& level) {
    return cave.name + ", level " + std::to_string(level.level) + ": " +
           std::to_string(level.diamondsNeeded) + " diamonds needed, " +
           std::to_string(level.time) + " seconds";
}

std::string CavesTextFile(const cChosenCaves& caves) {
    const char* mapChars = MapCharOfCode();
    std::string text;
    // A heading and 22 rows of 41 bytes a level.
    text.reserve(caves.Count() * kGameLevels * (64 + 22 * 41));
    for (std::size_t i = 0; i < caves.Count(); ++i) {
        const GameCave cave = caves.Built(i);
        for (const GameLevel& level : cave.levels) {
            // Holds for the first map only, so the blank line falls between maps, with none at
            // either end of the text.
            if (!text.empty()) {
                text += '\n';
            }
            text += LevelHeading(cave, level);
            text += '\n';
            // The rows made in a buffer of their own and appended at once.
            char rows[22 * 41];
            for (unsigned row = 0; row < 22; ++row) {
                // The map has 40 codes a row but the text 41 bytes, the last a newline: row 3
                // starts at code 120 and at byte 123.
                const std::uint8_t* codes = level.map + row * 40;
                char* line = rows + row * 41;
                for (unsigned column = 0; column < 40; ++column) {
                    line[column] = mapChars[codes[column]];
                }
                line[40] = '\n';
            }
            // The buffer has no ending NUL, so its length, 902 bytes, is passed.
            text.append(rows, sizeof rows);
        }
    }
    return text;
}
