/*
 * Names the live cave by comparing map characters, not raw codes, with the start maps built from
 * the cave table. NameLiveCave picks the best level within each cave, then the best cave, then the
 * runner-up among the other caves, and calls the match clear only if it passes both thresholds.
 * The findings are stored even when it is not clear, because LiveCaveName::Line uses them to
 * explain why the cave has no name.
 */
#include "LiveCaveName.h"

#include <array>

#include "CaveElements.h"
#include "CaveMap.h"

namespace {

constexpr unsigned kTiles = kMapWidth * kMapHeight;

// The tiles of the live cave (its characters) that are as on a start map:
// the start map's characters looked up first, so that the count is a plain
// comparison of two rows of bytes the compiler makes wide.
unsigned TilesAsAtStart(const char* liveChars, const CaveMap& start) {
    const char* chars = MapCharOfCode();
    char startChars[kTiles];
    for (unsigned i = 0; i < kTiles; ++i) {
        startChars[i] = chars[start[i]];
    }
    unsigned same = 0;
    for (unsigned i = 0; i < kTiles; ++i) {
        same += liveChars[i] == startChars[i] ? 1u : 0u;
    }
    return same;
}

std::string LevelList(const std::vector<unsigned>& levels) {
    std::string list;
    for (std::size_t i = 0; i < levels.size(); ++i) {
        // Levels 1, 2 and 3 give "1, 2 and 3", and two levels give "1 and 2".
        list += (i == 0 ? "" : i + 1 == levels.size() ? " and " : ", ") + std::to_string(levels[i]);
    }
    return list;
}

}  // namespace

bool SameTile(std::uint8_t live, std::uint8_t start) {
    const char* chars = MapCharOfCode();
    return chars[live] == chars[start];
}

unsigned DiamondsOf(const std::uint8_t* map) {
    unsigned diamonds = 0;
    for (unsigned i = 0; i < kTiles; ++i) {
        // Uses the cave-file letter because an exploding tile that ends as a diamond has 'd' there
        // but '+' in the text map.
        const char letter = ElementOf(map[i]).caveChar;
        diamonds += letter == 'd' || letter == 'D' ? 1u : 0u;
    }
    return diamonds;
}

LiveCaveName NameLiveCave(const CaveTable& table, const std::uint8_t* lattice) {
    LiveCaveName naming;
    naming.tableFound = table.found;
    if (!table.found) {
        naming.noTable = table.reason;
        return naming;
    }
    char liveChars[kTiles];
    const char* chars = MapCharOfCode();
    for (unsigned i = 0; i < kTiles; ++i) {
        liveChars[i] = chars[lattice[i]];
    }
    // Each cave's best level: the most tiles as at its start, the lowest
    // level on a tie. Its five maps are kept for the levels that build the
    // same map as the best.
    struct Best {
        // Points into the table's caves, so the table must stay unchanged while this list is in
        // use.
        const CaveDefinition* cave;
        unsigned level;
        unsigned tiles;
    };
    std::vector<Best> best;
    best.reserve(table.caves.size());
    std::vector<std::array<CaveMap, kLevelCount>> maps(table.caves.size());
    for (std::size_t c = 0; c < table.caves.size(); ++c) {
        const CaveDefinition& cave = table.caves[c];
        const cCaveMapBuilder builder(cave);
        Best mine{&cave, 0, 0};
        maps[c] = builder.BuildLevels();
        for (unsigned level = 1; level <= kLevelCount; ++level) {
            const unsigned tiles = TilesAsAtStart(liveChars, maps[c][level - 1]);
            // Level 0 marks that nothing is chosen yet, so level 1 is taken even with no matching
            // tile. The strict comparison then keeps the lower level on a tie.
            if (mine.level == 0 || tiles > mine.tiles) {
                mine = {&cave, level, tiles};
            }
        }
        best.push_back(mine);
    }
    // A table that was found but holds no caves leaves the name empty, which Line reports in its
    // own words.
    if (best.empty()) {
        return naming;
    }
    std::size_t top = 0;
    for (std::size_t i = 1; i < best.size(); ++i) {
        // Strict again: of two caves with equal counts the earlier in the table stays on top. The
        // other then equals it, so the margin fails and neither names the cave.
        if (best[i].tiles > best[top].tiles) {
            top = i;
        }
    }
    const Best& chosen = best[top];
    const CaveDefinition& cave = *chosen.cave;
    const std::array<CaveMap, kLevelCount>& caveMaps = maps[top];
    const CaveMap& chosenMap = caveMaps[chosen.level - 1];
    naming.name = cave.name;
    naming.level = chosen.level;
    naming.tilesAsAtStart = chosen.tiles;
    for (std::size_t i = 0; i < best.size(); ++i) {
        // The empty name lets the first other cave in even with 0 tiles, so the name is a sign
        // that a rival exists.
        if (i != top && (naming.otherName.empty() || best[i].tiles > naming.otherTiles)) {
            naming.otherName = best[i].cave->name;
            naming.otherTiles = best[i].tiles;
        }
    }
    for (unsigned level = 1; level <= kLevelCount; ++level) {
        // Compares the built maps code by code. Equal maps score equally, so the chosen level is
        // the lowest in this list.
        if (level == chosen.level || caveMaps[level - 1] == chosenMap) {
            naming.sameMapLevels.push_back(level);
        }
    }
    // With 760 tiles against 672 the lead is exactly 88 and the cave is named; against 673 it is
    // not. A table of one cave needs only the 704.
    naming.named =
        chosen.tiles >= kClearMatchTiles &&
        (naming.otherName.empty() || chosen.tiles >= naming.otherTiles + kClearMatchMargin);
    naming.diamondsNeeded = cave.diamondsNeeded[chosen.level - 1];
    naming.time = cave.time[chosen.level - 1];
    naming.diamondValue = cave.diamondValue;
    naming.extraDiamondValue = cave.extraDiamondValue;
    naming.startDiamonds = DiamondsOf(chosenMap.data());
    return naming;
}

std::string LiveCaveName::Line() const {
    // The order matters: without a table the name is empty too, and the table's own reason must
    // win over the general text below.
    if (!tableFound) {
        return "not named (" + noTable + ")";
    }
    if (name.empty()) {
        return "not named (no cave of the table could be read)";
    }
    const std::string tiles = std::to_string(tilesAsAtStart) + " of 880 tiles as at its start";
    const std::string cave = name + ", level " + std::to_string(level);
    if (!named) {
        std::string why = "not named (no clear match: " + cave + " has " + tiles;
        if (!otherName.empty()) {
            why += ", " + otherName + " " + std::to_string(otherTiles);
        }
        return why + ")";
    }
    if (sameMapLevels.size() > 1) {
        return cave + " (" + tiles + "; levels " + LevelList(sameMapLevels) +
               " build the same map)";
    }
    return cave + " (" + tiles + ")";
}
