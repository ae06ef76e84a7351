// Fuzz target over the cave's data outputs: the text map with its counts,
// the JSON, the cave file and the PNG, made from a lattice, colours and a
// picture taken from the fuzzer's bytes.
//
// Input layout:
//   bytes 0-879    the lattice, 22 rows of 40 codes (repeated from the start
//                  to fill it when the input is shorter; zeros when empty);
//   bytes 880-882  the three colour bytes, byte 883 the game version (1 or
//                  2 by its low bit); its bit 3 set keeps every code below
//                  $40 (the low six bits of each byte);
//   bits 1-2 of byte 883 the live cave's naming: 0 none (no table read), 1
//                  no table found, 2 named, 3 not named; its values (names,
//                  level, tiles, levels of the same map, the level's need,
//                  time, diamond values, start diamonds) from bytes 887-898;
//   bytes 884-885  the picture's width and height, 1 to 64 pixels each;
//   bytes 886-     its pixels, repeated to fill it.
//
// What every run must show, checked against a plain model of the codes:
// - the text file: 22 lines of 40 characters, each the code's character,
//   and the counts of diamonds, boulders, flies and unused codes that the
//   model counts; plain ASCII, LF only; the naming's "Cave: " line after
//   the map when there is one;
// - the JSON: well-formed (a small parser of its own), version 2, the game
//   version, the map rows the text map's and the code rows the lattice's,
//   Rockford's tiles (appearing or not) and the in-boxes in row order, the
//   named cave's definition or null;
// - the cave file: refused, naming the first unused code in row order and
//   its tile, exactly when the lattice holds one; otherwise the sections in
//   order and 22 rows of 40, each tile what the model makes of its code
//   (Rockford '@'), the map codes of an open out-box and Rockford exactly
//   when the map holds them, the named cave's name, time, diamond values
//   and the diamonds it can still be won with (the level's need less those
//   gone from its start, never below 0 nor above those left), and the
//   remark that names the cave or tells why its values are unknown;
// - the PNG: its chunks and CRCs, and the rows inflated and unfiltered again
//   the pixels.

#include <zlib.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "FuzzSupport.h"
#include "outputs/BdcffFile.h"
#include "outputs/CaveJson.h"
#include "outputs/LiveCaveName.h"
#include "outputs/PngFile.h"
#include "outputs/TextMap.h"
#include "picture/C64Palette.h"

namespace {

bool Unused(std::uint8_t code) {
    return (code >= 0x18 && code <= 0x1A) || code == 0x29 || (code >= 0x2C && code <= 0x2F) ||
           code >= 0x3C;
}

// The letter a cave file gives the code's tile (codes below $3C).
char CaveLetter(std::uint8_t code) {
    static const char kLetters[] =
        " .wMX%EWQoOqQoOqrrRRddDD???     ddddd"  // 00-24
        "PPPP?xx????cCbBcCbB@@aa";               // 25-3B
    return kLetters[code];
}

// The text map's character: the cave file's letter, but a character of its
// own for an element that has none and '?' for an unused code.
char MapChar(std::uint8_t code) {
    if (Unused(code)) {
        return '?';
    }
    if (code >= 0x1B && code <= 0x1F) {
        return '*';
    }
    if (code >= 0x20 && code <= 0x24) {
        return '+';
    }
    if (code >= 0x26 && code <= 0x28) {
        return '&';
    }
    if (code == 0x38 || code == 0x39) {
        return '@';
    }
    return CaveLetter(code);
}

// The live cave's naming, made from the input's bytes (see the layout).
LiveCaveName MakeNaming(unsigned mode, const std::function<std::uint8_t(std::size_t)>& byte) {
    LiveCaveName naming;
    naming.tableFound = mode != 1;
    if (mode == 1) {
        naming.noTable = "no cave table at $" + std::to_string(byte(887));
        return naming;
    }
    naming.named = mode == 2;
    naming.name = std::string("Cave ") + static_cast<char>('A' + byte(888) % 20);
    naming.level = 1 + byte(889) % 5;
    naming.tilesAsAtStart = 4U * byte(890);
    if ((byte(891) & 1) != 0) {
        naming.otherName = std::string("Cave ") + static_cast<char>('A' + byte(891) / 2 % 20);
        naming.otherTiles = 3U * byte(892);
    }
    for (unsigned level = 1; level <= 5; ++level) {
        if (level == naming.level || (byte(893) >> level & 1) != 0) {
            naming.sameMapLevels.push_back(level);
        }
    }
    naming.diamondsNeeded = byte(894) % 100;
    naming.time = 1 + byte(895);
    naming.diamondValue = byte(896) % 10;
    naming.extraDiamondValue = byte(897) % 20;
    naming.startDiamonds = byte(898);
    return naming;
}

// The line that names the live cave, or tells why it is not named.
std::string NamingLine(const LiveCaveName& naming) {
    if (!naming.tableFound) {
        return "not named (" + naming.noTable + ")";
    }
    const std::string tiles =
        std::to_string(naming.tilesAsAtStart) + " of 880 tiles as at its start";
    const std::string cave = naming.name + ", level " + std::to_string(naming.level);
    if (!naming.named) {
        return "not named (no clear match: " + cave + " has " + tiles +
               (naming.otherName.empty()
                    ? std::string()
                    : ", " + naming.otherName + " " + std::to_string(naming.otherTiles)) +
               ")";
    }
    const std::vector<unsigned>& levels = naming.sameMapLevels;
    if (levels.size() < 2) {
        return cave + " (" + tiles + ")";
    }
    std::string list = "levels ";
    for (std::size_t i = 0; i < levels.size(); ++i) {
        if (i > 0) {
            list += i + 1 == levels.size() ? " and " : ", ";
        }
        list += std::to_string(levels[i]);
    }
    return cave + " (" + tiles + "; " + list + " build the same map)";
}

std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    std::size_t at = 0;
    while (at < text.size()) {
        const std::size_t end = text.find('\n', at);
        if (end == std::string::npos) {
            fuzz::Fail("a file that does not end in a line end");
        }
        lines.push_back(text.substr(at, end - at));
        at = end + 1;
    }
    return lines;
}

// A small parser of JSON: true when the text from at is one value.
struct JsonParser {
    const std::string& text;
    std::size_t at = 0;
    int depth = 0;

    void Space() {
        while (at < text.size() && (text[at] == ' ' || text[at] == '\n')) {
            ++at;
        }
    }
    bool Take(char c) {
        Space();
        if (at < text.size() && text[at] == c) {
            ++at;
            return true;
        }
        return false;
    }
    bool String() {
        if (!Take('"')) {
            return false;
        }
        while (at < text.size() && text[at] != '"') {
            const auto c = static_cast<unsigned char>(text[at]);
            if (c < 0x20 || c >= 0x7F || c == '\\') {
                return false;
            }
            ++at;
        }
        return Take('"');
    }
    bool Value() {
        Space();
        if (at >= text.size() || ++depth > 8) {
            return false;
        }
        bool ok = false;
        const char c = text[at];
        if (c == '{' || c == '[') {
            ++at;
            const char close = c == '{' ? '}' : ']';
            ok = Take(close);
            while (!ok) {
                if ((c == '{' && !(String() && Take(':'))) || !Value()) {
                    return false;
                }
                ok = Take(close);
                if (!ok && !Take(',')) {
                    return false;
                }
            }
        } else if (c == '"') {
            ok = String();
        } else if (c >= '0' && c <= '9') {
            ok = c != '0' || at + 1 >= text.size() || text[at + 1] < '0' || text[at + 1] > '9';
            while (at < text.size() && text[at] >= '0' && text[at] <= '9') {
                ++at;
            }
        } else {
            for (const char* word : {"true", "false", "null"}) {
                if (text.compare(at, std::strlen(word), word) == 0) {
                    at += std::strlen(word);
                    ok = true;
                }
            }
        }
        --depth;
        return ok;
    }
};

void CheckText(const CaveFacts& facts, const std::string& text) {
    const std::vector<std::string> lines = Lines(text);
    unsigned diamonds = 0;
    unsigned boulders = 0;
    unsigned flies = 0;
    unsigned unused = 0;
    for (unsigned row = 0; row < kMapRows; ++row) {
        if (lines.size() <= row || lines[row].size() != kMapColumns) {
            fuzz::Fail("map line " + std::to_string(row) + " is not 40 characters");
        }
        for (unsigned column = 0; column < kMapColumns; ++column) {
            const std::uint8_t code = facts.CodeAt(column, row);
            if (lines[row][column] != MapChar(code)) {
                fuzz::Fail("tile " + std::to_string(column) + ", " + std::to_string(row) +
                           " shown as '" + lines[row][column] + "'");
            }
            diamonds += code >= 0x14 && code <= 0x17;
            boulders += code >= 0x10 && code <= 0x13;
            flies += (code >= 0x08 && code <= 0x0F) || (code >= 0x30 && code <= 0x37);
            unused += Unused(code);
        }
    }
    const std::string after =
        facts.naming == nullptr ? std::string() : "Cave: " + NamingLine(*facts.naming);
    if (lines.size() < kMapRows + 4 || !lines[kMapRows].empty() ||
        (facts.naming != nullptr &&
         (lines[kMapRows + 1] != after || !lines[kMapRows + 2].empty())) ||
        lines[kMapRows + (facts.naming != nullptr ? 3 : 1)].compare(0, 14, "Letters as in ") != 0) {
        fuzz::Fail("after the map, not " + (after.empty() ? "the letters" : after) + "\n" + text);
    }
    for (const char c : text) {
        if ((c < 0x20 || c >= 0x7F) && c != '\n') {
            fuzz::Fail("the text file holds a byte that is no printable ASCII");
        }
    }
    const auto has = [&text](const std::string& line) {
        return text.find("\n" + line) != std::string::npos;
    };
    const auto number = [](const char* label, unsigned n) {
        return std::string(label) + std::to_string(n) + " ";
    };
    const std::string flyCount = [&text] {
        unsigned sum = 0;
        for (const char* label : {"\nFireflies: ", "\nButterflies: "}) {
            const std::size_t at = text.find(label);
            if (at == std::string::npos) {
                fuzz::Fail(std::string("no line ") + (label + 1));
            }
            sum += static_cast<unsigned>(std::stoul(text.substr(at + std::strlen(label))));
        }
        return std::to_string(sum);
    }();
    if (!has(number("Diamonds: ", diamonds)) || !has(number("Boulders: ", boulders)) ||
        flyCount != std::to_string(flies) ||
        !(unused == 0 ? has("Unused codes: none\n")
                      : has("Unused codes: " + std::to_string(unused) + "\n"))) {
        fuzz::Fail("the counts differ from the model's: diamonds " + std::to_string(diamonds) +
                   ", boulders " + std::to_string(boulders) + ", flies " + std::to_string(flies) +
                   ", unused " + std::to_string(unused) + "\n" + text);
    }
}

void CheckJson(const CaveFacts& facts, const std::string& json) {
    JsonParser parser{json};
    if (!parser.Value() || (parser.Space(), parser.at != json.size())) {
        fuzz::Fail("the JSON does not parse at byte " + std::to_string(parser.at) + "\n" + json);
    }
    // The top-level field's name found (on a line of its own, indented by
    // two), then its value compared where it begins.
    const auto field = [&json](const std::string& name, const std::string& value) {
        const std::string key = "\n  \"" + name + "\": ";
        const std::size_t at = json.find(key);
        if (at == std::string::npos || json.compare(at + key.size(), value.size(), value) != 0) {
            fuzz::Fail("the JSON lacks \"" + name + "\": " + value + "\n" + json);
        }
    };
    field("formatVersion", "2,");
    field("gameVersion", std::to_string(facts.version_no) + ",");
    // The map's rows and then the codes' rows, each searched for after the
    // one before.
    std::string rockfords;
    std::string inBoxes;
    std::size_t mapAt = json.find("\"map\": [");
    std::size_t codesAt = json.find("\"codes\": [");
    std::string map;
    std::string codes;
    for (unsigned row = 0; row < kMapRows; ++row) {
        map = "\"";
        codes = "[";
        for (unsigned column = 0; column < kMapColumns; ++column) {
            const std::uint8_t code = facts.CodeAt(column, row);
            map += MapChar(code);
            codes += (column == 0 ? "" : ", ") + std::to_string(code);
            const bool appearing = code >= 0x26 && code <= 0x28;
            if (code == 0x38 || code == 0x39 || appearing || code == 0x25) {
                std::string& list = code == 0x25 ? inBoxes : rockfords;
                list += std::string(list.empty() ? "" : ", ") +
                        "{\"column\": " + std::to_string(column) +
                        ", \"row\": " + std::to_string(row) +
                        (code == 0x25 ? "}"
                         : appearing  ? ", \"appearing\": true}"
                                      : ", \"appearing\": false}");
            }
        }
        map += "\"";
        codes += "]";
        mapAt = mapAt == std::string::npos ? mapAt : json.find(map, mapAt);
        codesAt = codesAt == std::string::npos ? codesAt : json.find(codes, codesAt);
        if (mapAt == std::string::npos || codesAt == std::string::npos) {
            fuzz::Fail("the JSON lacks map or code row " + std::to_string(row) + "\n" + json);
        }
    }
    field("rockfords", "[" + rockfords + "],");
    field("inBoxes", "[" + inBoxes + "],");
    const LiveCaveName* naming = facts.naming;
    field("definition",
          naming == nullptr || !naming->named
              ? std::string("null\n")
              : "{\"name\": \"" + naming->name + "\", \"level\": " + std::to_string(naming->level) +
                    ", \"tilesAsAtStart\": " + std::to_string(naming->tilesAsAtStart) +
                    ", \"diamondsNeeded\": " + std::to_string(naming->diamondsNeeded) +
                    ", \"time\": " + std::to_string(naming->time) + "}\n");
}

void CheckCaveFile(const CaveFacts& facts) {
    const BdcffResult result = MakeBdcffFile(facts);
    for (unsigned tile = 0; tile < kMapColumns * kMapRows; ++tile) {
        if (Unused(facts.lattice[tile])) {
            char line[100];
            std::snprintf(line, sizeof line,
                          "!Element code $%02x at column %u, row %u is not one the game uses: "
                          "no cave file made!",
                          facts.lattice[tile], tile % kMapColumns, tile / kMapColumns);
            if (result.made || result.text != line) {
                fuzz::Fail("expected the refusal " + std::string(line) + ", got\n" + result.text);
            }
            return;
        }
    }
    if (!result.made) {
        fuzz::Fail("a cave file refused without an unused code: " + result.text);
    }
    const std::vector<std::string> lines = Lines(result.text);
    std::size_t map = 0;
    while (map < lines.size() && lines[map] != "[map]") {
        ++map;
    }
    if (lines[0] != "[BDCFF]" || lines.back() != "[/BDCFF]" || map + 27 != lines.size() ||
        lines[map + 23] != "[/map]" || lines[map + 24] != "[/cave]" ||
        lines[map + 25] != "[/game]") {
        fuzz::Fail("the cave file's sections are out of order\n" + result.text);
    }
    bool open = false;
    bool rockford = false;
    unsigned diamonds = 0;
    for (unsigned row = 0; row < kMapRows; ++row) {
        for (unsigned column = 0; column < kMapColumns; ++column) {
            const std::uint8_t code = facts.CodeAt(column, row);
            open = open || code == 0x05;
            rockford = rockford || code == 0x38 || code == 0x39;
            diamonds += CaveLetter(code) == 'd' || CaveLetter(code) == 'D' ? 1U : 0U;
            if (lines[map + 1 + row].size() != kMapColumns ||
                lines[map + 1 + row][column] != CaveLetter(code)) {
                fuzz::Fail("cave file row " + std::to_string(row) + ": " + lines[map + 1 + row]);
            }
        }
    }
    // The game's lines, the letters of their own that the map uses, then the
    // cave's lines up to its map.
    std::vector<std::string> head = {"[BDCFF]", "Version=0.5", "[game]", "Name=cave.bin"};
    if (open || rockford) {
        head.insert(head.end(), {"[mapcodes]", "Length=1"});
        if (open) {
            head.emplace_back("%=OUTBOXopen");
        }
        if (rockford) {
            head.emplace_back("@=GUY");
        }
        head.emplace_back("[/mapcodes]");
    }
    const LiveCaveName* naming = facts.naming;
    const bool named = naming != nullptr && naming->named;
    head.push_back("[cave]");
    head.push_back(
        "Name=" + (named ? naming->name + ", level " + std::to_string(naming->level) : "cave.bin"));
    head.emplace_back("Size=40 22");
    head.emplace_back(facts.version_no == 2 ? "Engine=BD2" : "Engine=BD1");
    head.emplace_back("Colors=");  // followed by the three colours' names
    if (named) {
        // The diamonds the cave can still be won with: the level's need less
        // those gone from its start, never below 0 nor above those left.
        const unsigned gone =
            naming->startDiamonds > diamonds ? naming->startDiamonds - diamonds : 0;
        unsigned required = naming->diamondsNeeded > gone ? naming->diamondsNeeded - gone : 0;
        required = required < diamonds ? required : diamonds;
        head.push_back("CaveTime=" + std::to_string(naming->time));
        head.push_back("DiamondsRequired=" + std::to_string(required));
        head.push_back("DiamondValue=" + std::to_string(naming->diamondValue) + " " +
                       std::to_string(naming->extraDiamondValue));
    }
    std::size_t at = 0;
    for (const std::string& line : head) {
        const bool prefix = line == "Colors=";
        if (prefix ? lines[at++].compare(0, line.size(), line) != 0 : lines[at++] != line) {
            fuzz::Fail("cave file line " + std::to_string(at) + " is not " + line + "\n" +
                       result.text);
        }
    }
    const std::string remark =
        named ? "Remark=Made from a memory dump of " + NamingLine(*naming) + ". "
              : "Remark=Made from a memory dump" +
                    (naming == nullptr ? std::string() : "; the cave is " + NamingLine(*naming)) +
                    ": ";
    if (at + 1 != map || lines[at].compare(0, remark.size(), remark) != 0) {
        fuzz::Fail("the cave file's remark is not " + remark + "\n" + result.text);
    }
}

std::uint32_t BigEndian(const std::string& bytes, std::size_t at) {
    std::uint32_t value = 0;
    for (std::size_t i = 0; i < 4; ++i) {
        value = value << 8 | static_cast<unsigned char>(bytes[at + i]);
    }
    return value;
}

void CheckPng(const std::vector<std::uint8_t>& pixels, std::uint32_t width, std::uint32_t height) {
    const std::string png = EncodePng(pixels.data(), width, height, kC64Palette);
    const std::uint32_t stride = (width + 1) / 2;
    std::size_t at = 8;
    std::string idat;
    std::string types;
    while (at + 12 <= png.size()) {
        const std::uint32_t length = BigEndian(png, at);
        if (length > png.size() - at - 12) {
            fuzz::Fail("a PNG chunk runs past the end");
        }
        const uLong crc =
            crc32(0L, reinterpret_cast<const Bytef*>(png.data() + at + 4), length + 4);
        if (crc != BigEndian(png, at + 8 + length)) {
            fuzz::Fail("a PNG chunk's CRC is wrong");
        }
        types += png.substr(at + 4, 4);
        if (png.compare(at + 4, 4, "IDAT") == 0) {
            idat += png.substr(at + 8, length);
        }
        at += 12 + length;
    }
    if (at != png.size() || types != "IHDRPLTEIDATIEND" ||
        png.compare(0, 8, "\x89PNG\r\n\x1a\n", 8) != 0 || BigEndian(png, 16) != width ||
        BigEndian(png, 20) != height) {
        fuzz::Fail("the PNG's chunks are not IHDR, PLTE, IDAT, IEND of the picture");
    }
    std::vector<Bytef> raw((stride + 1) * height + 1);
    uLongf size = static_cast<uLongf>(raw.size());
    if (uncompress(raw.data(), &size, reinterpret_cast<const Bytef*>(idat.data()),
                   static_cast<uLong>(idat.size())) != Z_OK ||
        size != (stride + 1) * height) {
        fuzz::Fail("the PNG's rows do not inflate to the picture's size");
    }
    // Each row after its filter byte: 2, "up", every byte less the one above.
    for (std::uint32_t row = 0; row < height; ++row) {
        if (raw[row * (stride + 1)] != 2) {
            fuzz::Fail("PNG row " + std::to_string(row) + " has another filter");
        }
        for (std::uint32_t x = 0; x < stride; ++x) {
            const std::uint8_t above = row == 0 ? 0 : pixels[(row - 1) * stride + x];
            if (static_cast<std::uint8_t>(raw[row * (stride + 1) + 1 + x] + above) !=
                pixels[row * stride + x]) {
                fuzz::Fail("PNG row " + std::to_string(row) + " differs from the picture");
            }
        }
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const auto byte = [&](std::size_t at) -> std::uint8_t {
        return size > 0 ? data[at % size] : 0;
    };
    // Bit 3 of byte 883 keeps the codes below $40, the codes a cave of the
    // game holds, so that not most of the fuzzer's caves are mostly unused
    // codes (three bytes of four are at or above $40).
    const std::uint8_t codeMask = (byte(883) & 8) != 0 ? 0x3F : 0xFF;
    std::vector<std::uint8_t> lattice(kMapColumns * kMapRows);
    for (std::size_t i = 0; i < lattice.size(); ++i) {
        lattice[i] = byte(i) & codeMask;
    }
    const LiveCaveName naming = MakeNaming(byte(883) >> 1 & 3, byte);
    const CaveFacts facts = {lattice.data(),
                             {byte(880), byte(881), byte(882)},
                             static_cast<std::uint16_t>((byte(883) & 1) + 1),
                             "fuzzed/cave.bin",
                             (byte(883) >> 1 & 3) == 0 ? nullptr : &naming};
    CheckText(facts, CaveTextFile(facts));
    CheckJson(facts, CaveJsonFile(facts));
    CheckCaveFile(facts);

    const std::uint32_t width = 1 + byte(884) % 64u;
    const std::uint32_t height = 1 + byte(885) % 64u;
    std::vector<std::uint8_t> pixels(((width + 1) / 2) * height);
    for (std::size_t i = 0; i < pixels.size(); ++i) {
        pixels[i] = size > 886 ? data[886 + i % (size - 886)] : static_cast<std::uint8_t>(i);
    }
    CheckPng(pixels, width, height);
    return 0;
}
