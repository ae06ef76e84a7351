#include "CavesJson.h"

#include <cstring>

#include "CavesText.h"
#include "picture/C64ColourNames.h"

namespace {

constexpr unsigned kColumns = 40;
constexpr unsigned kRows = 22;

// The file is written into one string, each field appended where it
// stands, so that 100 maps cost no copies of what is already written.
class cJsonText {
public:
    explicit cJsonText(std::string& out) : out(out) {}

    void Key(const char* indent, const char* name) {
        out += indent;
        out += '"';
        out += name;
        out += "\": ";
    }
    void Number(unsigned value) { out += std::to_string(value); }
    void Text(const std::string& value) {
        // The names are the program's own: letters, digits and blanks.
        out += '"';
        out += value;
        out += '"';
    }
    void Raw(const char* text) { out += text; }

private:
    std::string& out;
};

void MapRows(std::string& out, const std::uint8_t* map) {
    constexpr char kIndent[] = "            \"";
    constexpr std::size_t kIndentLength = sizeof kIndent - 1;
    const char* mapChars = TextMapChars();
    out += "[\n";
    for (unsigned row = 0; row < kRows; ++row) {
        // The map's characters are letters and punctuation, never a
        // quotation mark or a backslash: a row needs no escapes.
        char line[kIndentLength + kColumns + 3];
        std::memcpy(line, kIndent, kIndentLength);
        char* at = line + kIndentLength;
        for (unsigned column = 0; column < kColumns; ++column) {
            *at++ = mapChars[map[row * kColumns + column]];
        }
        *at++ = '"';
        if (row + 1 < kRows) {
            *at++ = ',';
        }
        *at++ = '\n';
        out.append(line, static_cast<std::size_t>(at - line));
    }
    out += "          ]";
}

// A row of codes, made in a buffer of its own and appended at once; the
// codes without blanks between them, as the file holds 2,200 such rows.
void CodeRows(std::string& out, const std::uint8_t* map) {
    out += "[\n";
    for (unsigned row = 0; row < kRows; ++row) {
        constexpr char kIndent[] = "            [";
        char line[sizeof kIndent + kColumns * 4];
        std::memcpy(line, kIndent, sizeof kIndent - 1);
        std::size_t at = sizeof kIndent - 1;
        for (unsigned column = 0; column < kColumns; ++column) {
            if (column != 0) {
                line[at++] = ',';
            }
            // The code's decimal digits, written out here: 88,000 of them
            // in a whole game.
            const unsigned code = map[row * kColumns + column];
            if (code >= 100) {
                line[at++] = static_cast<char>('0' + code / 100);
            }
            if (code >= 10) {
                line[at++] = static_cast<char>('0' + code / 10 % 10);
            }
            line[at++] = static_cast<char>('0' + code % 10);
        }
        line[at++] = ']';
        if (row + 1 < kRows) {
            line[at++] = ',';
        }
        line[at++] = '\n';
        out.append(line, at);
    }
    out += "          ]";
}

void Colours(cJsonText& json, const GameCave& cave) {
    json.Raw("[");
    for (unsigned i = 0; i < 3; ++i) {
        const unsigned code = cave.colours[i] & 0x0Fu;
        json.Raw(i == 0 ? "{" : ", {");
        json.Key("", "code");
        json.Number(code);
        json.Key(", ", "name");
        json.Text(kC64ColourNames[code]);
        json.Raw("}");
    }
    json.Raw("]");
}

void Level(cJsonText& json, std::string& out, const GameLevel& level) {
    json.Raw("{\n");
    json.Key("          ", "level");
    json.Number(level.level);
    json.Key(",\n          ", "diamondsNeeded");
    json.Number(level.diamondsNeeded);
    json.Key(",\n          ", "time");
    json.Number(level.time);
    json.Key(",\n          ", "map");
    MapRows(out, level.map);
    json.Key(",\n          ", "codes");
    CodeRows(out, level.map);
    json.Raw("\n        }");
}

void Cave(cJsonText& json, std::string& out, const GameCave& cave) {
    json.Raw("{\n");
    json.Key("      ", "name");
    json.Text(cave.name);
    json.Key(",\n      ", "intermission");
    json.Raw(cave.intermission ? "true" : "false");
    json.Key(",\n      ", "diamondValue");
    json.Number(cave.diamondValue);
    json.Key(",\n      ", "extraDiamondValue");
    json.Number(cave.extraDiamondValue);
    json.Key(",\n      ", "colours");
    Colours(json, cave);
    json.Key(",\n      ", "amoebaTime");
    json.Number(cave.amoebaTime);
    json.Key(",\n      ", "magicWallTime");
    json.Number(cave.magicWallTime);
    json.Key(",\n      ", "levels");
    json.Raw("[");
    for (std::size_t i = 0; i < cave.levels.size(); ++i) {
        json.Raw(i == 0 ? "\n        " : ",\n        ");
        Level(json, out, cave.levels[i]);
    }
    json.Raw(cave.levels.empty() ? "]" : "\n      ]");
    json.Raw("\n    }");
}

}  // namespace

std::string CavesJsonFile(const std::vector<GameCave>& caves) {
    std::string out;
    // Under 4 KiB a level (about 3.6): one allocation for the whole file.
    out.reserve(4096 + caves.size() * kGameLevels * 4096);
    cJsonText json(out);
    json.Raw("{\n");
    json.Key("  ", "formatVersion");
    json.Number(1);
    json.Key(",\n  ", "caves");
    json.Raw("[");
    for (std::size_t i = 0; i < caves.size(); ++i) {
        json.Raw(i == 0 ? "\n    " : ",\n    ");
        Cave(json, out, caves[i]);
    }
    json.Raw(caves.empty() ? "]\n}\n" : "\n  ]\n}\n");
    return out;
}
