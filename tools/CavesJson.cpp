#include "CavesJson.h"

#include <cstring>

#include "CavesText.h"
#include "outputs/CaveElements.h"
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

// A code's decimal digits and the comma after it, in four bytes (the
// unused ones after the comma), and how many of them count: the 88,000
// codes of a whole game are each one copy of four bytes.
struct CodeText {
    char text[4];
    std::uint8_t length;
};

const CodeText* CodeTexts() {
    struct Table {
        CodeText codes[256];
        Table() : codes() {
            for (unsigned code = 0; code < 256; ++code) {
                CodeText& made = codes[code];
                unsigned at = 0;
                if (code >= 100) {
                    made.text[at++] = static_cast<char>('0' + code / 100);
                }
                if (code >= 10) {
                    made.text[at++] = static_cast<char>('0' + code / 10 % 10);
                }
                made.text[at++] = static_cast<char>('0' + code % 10);
                made.text[at++] = ',';
                made.length = static_cast<std::uint8_t>(at);
            }
        }
    };
    static const Table kTable;
    return kTable.codes;
}

// The most bytes a level's map and codes take: 22 rows of the indent, 40
// characters (or codes of up to three digits and a comma) and the row's end,
// and the brackets around them.
constexpr std::size_t kRowIndent = 12;
constexpr std::size_t kLevelRowsBound = 2 * (2 + 11) + kRows * (kRowIndent + 1 + kColumns + 3) +
                                        kRows * (kRowIndent + 1 + kColumns * 4 + 3);

// Writes the rows of one map at `at`; returns where they end.
char* WriteMapRows(char* at, const std::uint8_t* map) {
    const char* mapChars = MapCharOfCode();
    *at++ = '[';
    *at++ = '\n';
    for (unsigned row = 0; row < kRows; ++row) {
        std::memset(at, ' ', kRowIndent);
        at += kRowIndent;
        *at++ = '"';
        // The map's characters are letters and punctuation, never a
        // quotation mark or a backslash: a row needs no escapes.
        const std::uint8_t* codes = map + row * kColumns;
        for (unsigned column = 0; column < kColumns; ++column) {
            at[column] = mapChars[codes[column]];
        }
        at += kColumns;
        *at++ = '"';
        if (row + 1 < kRows) {
            *at++ = ',';
        }
        *at++ = '\n';
    }
    std::memset(at, ' ', 10);
    at += 10;
    *at++ = ']';
    return at;
}

// Writes the rows of one map's codes at `at`, without blanks between them;
// returns where they end.
char* WriteCodeRows(char* at, const std::uint8_t* map) {
    const CodeText* texts = CodeTexts();
    *at++ = '[';
    *at++ = '\n';
    for (unsigned row = 0; row < kRows; ++row) {
        std::memset(at, ' ', kRowIndent);
        at += kRowIndent;
        *at++ = '[';
        const std::uint8_t* codes = map + row * kColumns;
        for (unsigned column = 0; column < kColumns; ++column) {
            const CodeText& text = texts[codes[column]];
            std::memcpy(at, text.text, sizeof text.text);
            at += text.length;
        }
        at[-1] = ']';  // over the last code's comma
        if (row + 1 < kRows) {
            *at++ = ',';
        }
        *at++ = '\n';
    }
    std::memset(at, ' ', 10);
    at += 10;
    *at++ = ']';
    return at;
}

// Writes a map's rows, or its codes', at the end of the output: into room
// made for the most they can take, the rest cut off again.
void AppendRows(std::string& out, const std::uint8_t* map,
                char* (*write)(char*, const std::uint8_t*)) {
    const std::size_t start = out.size();
    out.resize(start + kLevelRowsBound);
    char* const first = &out[start];
    const char* const end = write(first, map);
    out.resize(start + static_cast<std::size_t>(end - first));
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
    AppendRows(out, level.map, WriteMapRows);
    json.Key(",\n          ", "codes");
    AppendRows(out, level.map, WriteCodeRows);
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

std::string CavesJsonFile(const cChosenCaves& caves) {
    std::string out;
    // Under 4.5 KiB a level (about 3.6 with the game's own codes, 4.1 with
    // every code of two digits), and room for the rows to be written in
    // before they are cut to their length: one allocation for the whole file.
    out.reserve(4096 + caves.Count() * kGameLevels * 4608 + kLevelRowsBound);
    cJsonText json(out);
    json.Raw("{\n");
    json.Key("  ", "formatVersion");
    json.Number(1);
    json.Key(",\n  ", "caves");
    json.Raw("[");
    for (std::size_t i = 0; i < caves.Count(); ++i) {
        json.Raw(i == 0 ? "\n    " : ",\n    ");
        Cave(json, out, caves.Built(i));
    }
    json.Raw(caves.Count() == 0 ? "]\n}\n" : "\n  ]\n}\n");
    return out;
}
