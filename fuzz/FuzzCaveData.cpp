// Fuzz target over the cave's data outputs: the text map with its counts,
// the JSON, the cave file and the PNG, made from a lattice, colours and a
// picture taken from the fuzzer's bytes.
//
// Input layout:
//   bytes 0-879    the lattice, 22 rows of 40 codes (repeated from the start
//                  to fill it when the input is shorter; zeros when empty);
//   bytes 880-882  the three colour bytes, byte 883 the game version (1 or
//                  2 by its low bit);
//   bytes 884-885  the picture's width and height, 1 to 64 pixels each;
//   bytes 886-     its pixels, repeated to fill it.
//
// What every run must show, checked against a plain model of the codes:
// - the text file: 22 lines of 40 characters, each the code's character,
//   and the counts of diamonds, boulders, flies and unused codes that the
//   model counts; plain ASCII, LF only;
// - the JSON: well-formed (a small parser of its own), the map rows the
//   text map's;
// - the cave file: refused, naming the first unused code in row order and
//   its tile, exactly when the lattice holds one; otherwise the sections in
//   order and 22 rows of 40, each tile what the model makes of its code;
// - the PNG: its chunks and CRCs, and the rows inflated and unfiltered again
//   the pixels.

#include <zlib.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "FuzzSupport.h"
#include "outputs/BdcffFile.h"
#include "outputs/CaveJson.h"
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
        "PPPP?xx????cCbBcCbBPPaa";               // 25-3B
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
    for (unsigned row = 0; row < kMapRows; ++row) {
        if (json.find("\"" + TextMapRow(facts, row) + "\"") == std::string::npos) {
            fuzz::Fail("the JSON lacks map row " + std::to_string(row));
        }
    }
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
    const bool codes = result.text.find("[mapcodes]") != std::string::npos;
    bool open = false;
    for (unsigned row = 0; row < kMapRows; ++row) {
        for (unsigned column = 0; column < kMapColumns; ++column) {
            const std::uint8_t code = facts.CodeAt(column, row);
            open = open || code == 0x05;
            if (lines[map + 1 + row].size() != kMapColumns ||
                lines[map + 1 + row][column] != CaveLetter(code)) {
                fuzz::Fail("cave file row " + std::to_string(row) + ": " + lines[map + 1 + row]);
            }
        }
    }
    if (codes != open) {
        fuzz::Fail("map codes without an open out-box, or none with one");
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
    std::vector<std::uint8_t> lattice(kMapColumns * kMapRows);
    for (std::size_t i = 0; i < lattice.size(); ++i) {
        lattice[i] = byte(i);
    }
    const CaveFacts facts = {lattice.data(),
                             {byte(880), byte(881), byte(882)},
                             static_cast<std::uint16_t>((byte(883) & 1) + 1),
                             "fuzzed/cave.bin"};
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
