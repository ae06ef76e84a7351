#include "CavesJson.h"

#include "picture/C64ColourNames.h"
#include "outputs/CaveFacts.h"
#include "outputs/TextMap.h"

namespace {

std::string Field(const char* name, const std::string& value) {
    return std::string("\"") + name + "\": " + value;
}

std::string Number(unsigned value) { return std::to_string(value); }

// The map's characters are letters and punctuation, never a quotation mark
// or a backslash: a row needs no escapes.
std::string MapRows(const CaveFacts& facts, const char* indent) {
    std::string rows = "[\n";
    for (unsigned row = 0; row < kMapRows; ++row) {
        rows += std::string(indent) + "  \"" + TextMapRow(facts, row) + "\"" +
                (row + 1 < kMapRows ? ",\n" : "\n");
    }
    return rows + indent + "]";
}

std::string CodeRows(const CaveFacts& facts, const char* indent) {
    std::string rows = "[\n";
    for (unsigned row = 0; row < kMapRows; ++row) {
        rows += std::string(indent) + "  [";
        for (unsigned column = 0; column < kMapColumns; ++column) {
            rows += (column == 0 ? "" : ", ") + Number(facts.CodeAt(column, row));
        }
        rows += std::string("]") + (row + 1 < kMapRows ? ",\n" : "\n");
    }
    return rows + indent + "]";
}

std::string ColourList(const GameCave& cave) {
    std::string list = "[";
    for (unsigned i = 0; i < 3; ++i) {
        const unsigned code = cave.colours[i] & 0x0Fu;
        list += std::string(i == 0 ? "" : ", ") + "{" + Field("code", Number(code)) + ", " +
                Field("name", std::string("\"") + kC64ColourNames[code] + "\"") + "}";
    }
    return list + "]";
}

std::string LevelObject(const GameLevel& level) {
    const CaveFacts facts{level.map, {0, 0, 0}, 1, ""};
    const char* sep = ",\n          ";
    return std::string("{\n          ") + Field("level", Number(level.level)) + sep +
           Field("diamondsNeeded", Number(level.diamondsNeeded)) + sep +
           Field("time", Number(level.time)) + sep +
           Field("map", MapRows(facts, "          ")) + sep +
           Field("codes", CodeRows(facts, "          ")) + "\n        }";
}

std::string CaveObject(const GameCave& cave) {
    const char* sep = ",\n      ";
    std::string levels = "[";
    for (std::size_t i = 0; i < cave.levels.size(); ++i) {
        levels += std::string(i == 0 ? "\n        " : ",\n        ") + LevelObject(cave.levels[i]);
    }
    levels += cave.levels.empty() ? "]" : "\n      ]";
    return std::string("{\n      ") + Field("name", "\"" + cave.name + "\"") + sep +
           Field("intermission", cave.intermission ? "true" : "false") + sep +
           Field("diamondValue", Number(cave.diamondValue)) + sep +
           Field("extraDiamondValue", Number(cave.extraDiamondValue)) + sep +
           Field("colours", ColourList(cave)) + sep +
           Field("amoebaTime", Number(cave.amoebaTime)) + sep +
           Field("magicWallTime", Number(cave.magicWallTime)) + sep + Field("levels", levels) +
           "\n    }";
}

}  // namespace

std::string CavesJsonFile(const std::vector<GameCave>& caves) {
    std::string list = "[";
    for (std::size_t i = 0; i < caves.size(); ++i) {
        list += std::string(i == 0 ? "\n    " : ",\n    ") + CaveObject(caves[i]);
    }
    list += caves.empty() ? "]" : "\n  ]";
    return "{\n  " + Field("formatVersion", "1") + ",\n  " + Field("caves", list) + "\n}\n";
}
