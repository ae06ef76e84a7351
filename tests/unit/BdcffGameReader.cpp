/*
 * Turns the text of a cave file into a ReadGame in two passes. The first goes line by line with a
 * stack of open sections, which decides whether a line is a section mark, an object or a key and
 * which cave or game field it belongs to. The second runs only once the whole text has been
 * accepted: it builds five maps for each cave from the collected keys and objects. The first
 * problem met in either pass ends the reading with its text in the error field, so the caves mean
 * something only while that field is empty.
 */
#include "BdcffGameReader.h"

#include <cstdlib>
#include <sstream>
#include <utility>

namespace {

// Element codes by the names cave files give them.
const std::map<std::string, std::uint8_t>& CodesByName() {
    // Names match exactly, including case, and one that is not listed is refused wherever an
    // element is expected. The table is built once, at the first call.
    static const std::map<std::string, std::uint8_t> codes = {
        {"SPACE", 0x00},
        {"DIRT", 0x01},
        {"WALL", 0x02},
        {"MAGICWALL", 0x03},
        {"OUTBOX", 0x04},
        {"OUTBOXopen", 0x05},
        {"STEELWALLDESTRUCTABLE", 0x06},
        {"STEELWALL", 0x07},
        {"FIREFLYl", 0x08},
        {"FIREFLYu", 0x09},
        {"FIREFLYr", 0x0A},
        {"FIREFLYd", 0x0B},
        {"BOULDER", 0x10},
        {"BOULDERf", 0x12},
        {"DIAMOND", 0x14},
        {"DIAMONDf", 0x16},
        {"EXPLOSION1", 0x1B},
        {"EXPLOSION2", 0x1C},
        {"EXPLOSION3", 0x1D},
        {"EXPLOSION4", 0x1E},
        {"EXPLOSION5", 0x1F},
        {"DIAMONDBIRTH1", 0x20},
        {"DIAMONDBIRTH2", 0x21},
        {"DIAMONDBIRTH3", 0x22},
        {"DIAMONDBIRTH4", 0x23},
        {"DIAMONDBIRTH5", 0x24},
        {"INBOX", 0x25},
        {"GUYBIRTH1", 0x26},
        {"GUYBIRTH2", 0x27},
        {"GUYBIRTH3", 0x28},
        {"HEXPANDINGWALL", 0x2A},
        {"BUTTERFLYd", 0x30},
        {"BUTTERFLYl", 0x31},
        {"BUTTERFLYu", 0x32},
        {"BUTTERFLYr", 0x33},
        {"GUY", 0x38},
        {"AMOEBA", 0x3A},
    };
    return codes;
}

// Splits at runs of whitespace, so blank text gives no words at all; callers check the count
// before they use a word.
std::vector<std::string> Words(const std::string& text) {
    std::istringstream in(text);
    std::vector<std::string> words;
    std::string word;
    while (in >> word) {
        words.push_back(word);
    }
    return words;
}

// Writes cells into a map it only refers to, so the map must outlive the builder. The wrap flag
// decides what becomes of cells past the edges.
class cMapBuilder {
public:
    cMapBuilder(CaveMap& map, bool wrap) : map(map), wrap(wrap) {}

    void Paint(int x, int y, std::uint8_t code) {
        if (wrap) {
            // With wrapping the map is one run of 880 cells, and a column past an edge moves into
            // a neighbouring row: column 41 of row 3 is cell 161, which is column 1 of row 4, and
            // column -1 of row 3 is cell 119, column 39 of row 2. Only what falls outside the
            // whole run is dropped.
            const long cell = static_cast<long>(y) * 40 + x;
            if (cell >= 0 && cell < 880) {
                map[static_cast<std::size_t>(cell)] = code;
            }
        } else if (x >= 0 && x < 40 && y >= 0 && y < 22) {
            map[static_cast<std::size_t>(y * 40 + x)] = code;
        }
    }

private:
    CaveMap& map;
    bool wrap;
};

int Sign(int value) { return value > 0 ? 1 : (value < 0 ? -1 : 0); }

// Paints one object line; false when it is not one the format has.
bool PaintObject(const std::string& line, cMapBuilder& builder) {
    const std::size_t equals = line.find('=');
    if (equals == std::string::npos) {
        return false;
    }
    const std::string kind = line.substr(0, equals);
    const std::vector<std::string> words = Words(line.substr(equals + 1));
    const auto& codes = CodesByName();
    // Gives -1 both for a missing word and for an unknown name, so one test below zero covers the
    // two.
    const auto code = [&](std::size_t i) -> int {
        const auto found = i < words.size() ? codes.find(words[i]) : codes.end();
        return found == codes.end() ? -1 : found->second;
    };
    // Does not check the index, so it may be called only after the number of words has been
    // tested.
    const auto number = [&](std::size_t i) { return std::atoi(words[i].c_str()); };
    if (kind == "Point") {
        if (words.size() != 3 || code(2) < 0) {
            return false;
        }
        builder.Paint(number(0), number(1), static_cast<std::uint8_t>(code(2)));
        return true;
    }
    // A FillRect without its inner element fills with the edge's.
    const bool filled = kind == "FillRect";
    // Four coordinates and an element make five words; only a FillRect may have a sixth, its inner
    // element.
    const bool sized = words.size() == 5 || (filled && words.size() == 6);
    if ((kind != "Line" && kind != "Rectangle" && !filled) || !sized || code(4) < 0 ||
        (words.size() == 6 && code(5) < 0)) {
        return false;
    }
    const int inner = words.size() == 6 ? code(5) : code(4);
    const int x1 = number(0);
    const int y1 = number(1);
    const int x2 = number(2);
    const int y2 = number(3);
    const auto element = static_cast<std::uint8_t>(code(4));
    if (kind == "Line") {
        const int dx = x2 - x1;
        const int dy = y2 - y1;
        if (dx != 0 && dy != 0 && std::abs(dx) != std::abs(dy)) {
            return false;  // the game draws only the eight directions
        }
        // The longer side gives the number of steps, and both ends are painted. From 10,10 to 8,12
        // there are 2 steps and three cells: 10,10, then 9,11, then 8,12. Equal ends give 0 steps
        // and one cell.
        const int steps = std::abs(dx) > std::abs(dy) ? std::abs(dx) : std::abs(dy);
        for (int i = 0; i <= steps; ++i) {
            builder.Paint(x1 + i * Sign(dx), y1 + i * Sign(dy), element);
        }
        return true;
    }
    // The two corners may come in any order.
    const int left = x1 < x2 ? x1 : x2;
    const int right = x1 < x2 ? x2 : x1;
    const int top = y1 < y2 ? y1 : y2;
    const int bottom = y1 < y2 ? y2 : y1;
    // Row by row from the top matters when cells wrap: a rectangle wider than 40 runs on into its
    // own next row, and the later row has to paint over that.
    for (int y = top; y <= bottom; ++y) {
        for (int x = left; x <= right; ++x) {
            if (y == top || y == bottom || x == left || x == right) {
                builder.Paint(x, y, element);
            } else if (filled) {
                builder.Paint(x, y, static_cast<std::uint8_t>(inner));
            }
        }
    }
    return true;
}

// Builds the five maps; an error text, or empty.
std::string BuildMaps(ReadCave& cave) {
    // Looking up an absent key adds it with an empty value. Without RandSeed there are no five
    // seeds and the cave is refused; without RandomFill there are no pairs and the fill is plain
    // dirt.
    const std::vector<std::string> seeds = Words(cave.keys["RandSeed"]);
    const std::vector<std::string> fill = Words(cave.keys["RandomFill"]);
    if (seeds.size() != 5 || fill.size() % 2 != 0 || fill.size() > 8) {
        return "RandSeed or RandomFill is not as a cave of the first game has it";
    }
    const bool wrap = cave.keys["BorderProperties.objectwraparound"] == "true" &&
                      cave.keys["BorderProperties.lineshift"] == "true";
    // The fill's elements and their thresholds, looked up once for all cells.
    std::vector<std::pair<std::uint8_t, unsigned>> fillCodes;
    for (std::size_t k = 0; k + 1 < fill.size(); k += 2) {
        const auto found = CodesByName().find(fill[k]);
        if (found == CodesByName().end()) {
            return "RandomFill names no element: " + fill[k];
        }
        fillCodes.emplace_back(found->second,
                               static_cast<unsigned>(std::atoi(fill[k + 1].c_str())));
    }
    for (unsigned level = 0; level < 5; ++level) {
        CaveMap& map = cave.maps[level];
        // Each level starts its own generator, so no level depends on the numbers drawn for
        // another.
        cCaveRandom random(static_cast<std::uint8_t>(std::atoi(seeds[level].c_str())));
        for (unsigned row = 0; row < 22; ++row) {
            for (unsigned column = 0; column < 40; ++column) {
                std::uint8_t code = 0x01;
                if (row >= 1 && row <= 20) {
                    // A number is drawn for columns 0 and 39 too, although the border replaces the
                    // result; skipping them would shift each number after them. Rows 0 and 21 draw
                    // none.
                    const unsigned r = random.Next();
                    for (const auto& [element, threshold] : fillCodes) {
                        // The last element whose threshold is above the number wins. With
                        // thresholds 221, 57 and 10, the number 56 gives the second element and 9
                        // the third. A threshold of 0 never matches.
                        if (r < threshold) {
                            code = element;
                        }
                    }
                }
                const bool border = row == 0 || row == 21 || column == 0 || column == 39;
                map[row * 40 + column] = border ? 0x07 : code;
            }
        }
        // Objects come after the border, so they can replace its steel, and in file order, so a
        // later one covers an earlier one.
        cMapBuilder builder(map, wrap);
        for (const std::string& object : cave.objects) {
            if (!PaintObject(object, builder)) {
                return "not an object: " + object;
            }
        }
    }
    return std::string();
}

}  // namespace

ReadGame ReadBdcffGame(const std::string& text) {
    ReadGame game;
    std::istringstream in(text);
    std::string line;
    std::vector<std::string> sections;  // the open sections, outermost first
    // Points into the vector of caves, which may move its elements when it grows. That holds
    // because a new [cave] is accepted only after the open one has been closed and this reset.
    ReadCave* cave = nullptr;
    bool first = true;
    bool versioned = false;
    std::string last;  // the last line that is not empty
    while (std::getline(in, line)) {
        if (!line.empty() && line.back() == '\r') {
            line.pop_back();
        }
        if (!line.empty()) {
            last = line;
        }
        // Tested before empty lines are skipped, so even a blank first line is refused.
        if (first && line != "[BDCFF]") {
            game.error = "the file does not begin with [BDCFF]";
            return game;
        }
        first = false;
        if (line.empty()) {
            continue;
        }
        if (line.front() == '[' && line.back() == ']') {
            const bool closing = line[1] == '/';
            // Cuts off the brackets and the slash: [/map] has 6 characters, and 3 from position 2
            // leave map.
            const std::string name = line.substr(closing ? 2 : 1, line.size() - (closing ? 3 : 2));
            if (closing) {
                if (sections.empty() || sections.back() != name) {
                    game.error = "[/" + name + "] closes no open section";
                    return game;
                }
                sections.pop_back();
                if (name == "cave") {
                    cave = nullptr;
                }
                continue;
            }
            if (name == "cave") {
                if (sections.size() != 2 || sections.back() != "game") {
                    game.error = "[cave] outside [game]";
                    return game;
                }
                game.caves.emplace_back();
                cave = &game.caves.back();
            } else if (name == "mapcodes" && cave != nullptr) {
                game.error = "[mapcodes] inside a [cave]";
                return game;
            }
            sections.push_back(name);
            continue;
        }
        // Must come before the split at the equals sign, since object lines contain one as well
        // and would end up among the keys. They are checked only when painted.
        if (!sections.empty() && sections.back() == "objects" && cave != nullptr) {
            cave->objects.push_back(line);
            continue;
        }
        const std::size_t equals = line.find('=');
        if (equals == std::string::npos) {
            game.error = "not a key: " + line;
            return game;
        }
        const std::string key = line.substr(0, equals);
        const std::string value = line.substr(equals + 1);
        if (cave != nullptr) {
            // A repeated key keeps its last value but appears in the order once for each time it
            // was read.
            cave->keys[key] = value;
            cave->keyOrder.push_back(key);
        } else if (sections.size() == 1 && key == "Version") {
            versioned = value == "0.5";
        } else if (sections.size() == 2 && key == "Name") {
            game.name = value;
        } else if (sections.size() == 2 && key == "Levels") {
            game.levels = value;
        }
    }
    // Empty text also ends here, as the loop never ran and no last line was kept.
    if (!sections.empty() || last != "[/BDCFF]") {
        game.error = "the file does not end with [/BDCFF]";
        return game;
    }
    if (!versioned) {
        game.error = "no Version=0.5 in [BDCFF]";
        return game;
    }
    for (ReadCave& each : game.caves) {
        const std::string error = BuildMaps(each);
        if (!error.empty()) {
            game.error = each.keys["Name"] + ": " + error;
            return game;
        }
    }
    return game;
}
