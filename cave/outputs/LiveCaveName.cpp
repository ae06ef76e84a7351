#include "LiveCaveName.h"

#include "CaveElements.h"
#include "CaveMap.h"

namespace {

constexpr unsigned kTiles = kMapWidth * kMapHeight;

unsigned TilesAsAtStart(const std::uint8_t* lattice, const CaveMap& start) {
    unsigned same = 0;
    for (unsigned i = 0; i < kTiles; ++i) {
        same += SameTile(lattice[i], start[i]) ? 1u : 0u;
    }
    return same;
}

std::string LevelList(const std::vector<unsigned>& levels) {
    std::string list;
    for (std::size_t i = 0; i < levels.size(); ++i) {
        list += (i == 0 ? "" : i + 1 == levels.size() ? " and " : ", ") + std::to_string(levels[i]);
    }
    return list;
}

}  // namespace

bool SameTile(std::uint8_t live, std::uint8_t start) {
    return ElementOf(live).mapChar == ElementOf(start).mapChar;
}

unsigned DiamondsOf(const std::uint8_t* map) {
    unsigned diamonds = 0;
    for (unsigned i = 0; i < kTiles; ++i) {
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
    // Each cave's best level: the most tiles as at its start, the lowest
    // level on a tie.
    struct Best {
        const CaveDefinition* cave;
        unsigned level;
        unsigned tiles;
        CaveMap map;
    };
    std::vector<Best> best;
    for (const CaveDefinition& cave : table.caves) {
        Best mine{&cave, 0, 0, {}};
        for (unsigned level = 1; level <= kLevelCount; ++level) {
            const CaveMap map = BuildCaveMap(cave, level);
            const unsigned tiles = TilesAsAtStart(lattice, map);
            if (mine.level == 0 || tiles > mine.tiles) {
                mine = {&cave, level, tiles, map};
            }
        }
        best.push_back(mine);
    }
    if (best.empty()) {
        return naming;
    }
    std::size_t top = 0;
    for (std::size_t i = 1; i < best.size(); ++i) {
        if (best[i].tiles > best[top].tiles) {
            top = i;
        }
    }
    const Best& chosen = best[top];
    const CaveDefinition& cave = *chosen.cave;
    naming.name = cave.name;
    naming.level = chosen.level;
    naming.tilesAsAtStart = chosen.tiles;
    for (std::size_t i = 0; i < best.size(); ++i) {
        if (i != top && (naming.otherName.empty() || best[i].tiles > naming.otherTiles)) {
            naming.otherName = best[i].cave->name;
            naming.otherTiles = best[i].tiles;
        }
    }
    for (unsigned level = 1; level <= kLevelCount; ++level) {
        if (level == chosen.level || BuildCaveMap(cave, level) == chosen.map) {
            naming.sameMapLevels.push_back(level);
        }
    }
    naming.named =
        chosen.tiles >= kClearMatchTiles &&
        (naming.otherName.empty() || chosen.tiles >= naming.otherTiles + kClearMatchMargin);
    naming.diamondsNeeded = cave.diamondsNeeded[chosen.level - 1];
    naming.time = cave.time[chosen.level - 1];
    naming.diamondValue = cave.diamondValue;
    naming.extraDiamondValue = cave.extraDiamondValue;
    naming.startDiamonds = DiamondsOf(chosen.map.data());
    return naming;
}

std::string LiveCaveName::Line() const {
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
