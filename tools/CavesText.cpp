#include "CavesText.h"

#include "outputs/CaveElements.h"

std::string LevelHeading(const GameCave& cave, const GameLevel& level) {
    return cave.name + ", level " + std::to_string(level.level) + ": " +
           std::to_string(level.diamondsNeeded) + " diamonds needed, " +
           std::to_string(level.time) + " seconds";
}

const char* TextMapChars() {
    struct Table {
        char chars[256];
        Table() : chars() {
            for (unsigned code = 0; code < 256; ++code) {
                chars[code] = ElementOf(static_cast<std::uint8_t>(code)).mapChar;
            }
        }
    };
    static const Table kTable;
    return kTable.chars;
}

std::string CavesTextFile(const std::vector<GameCave>& caves) {
    const char* mapChars = TextMapChars();
    std::string text;
    // A heading and 22 rows of 41 bytes a level.
    text.reserve(caves.size() * kGameLevels * (64 + 22 * 41));
    for (const GameCave& cave : caves) {
        for (const GameLevel& level : cave.levels) {
            if (!text.empty()) {
                text += '\n';
            }
            text += LevelHeading(cave, level);
            text += '\n';
            // The rows made in a buffer of their own and appended at once.
            char rows[22 * 41];
            char* at = rows;
            for (unsigned tile = 0; tile < kLevelTiles; ++tile) {
                *at++ = mapChars[level.map[tile]];
                if (tile % 40 == 39) {
                    *at++ = '\n';
                }
            }
            text.append(rows, sizeof rows);
        }
    }
    return text;
}
