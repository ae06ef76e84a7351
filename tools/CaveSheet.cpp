#include "CaveSheet.h"

#include <cstring>

#include "PixelFont.h"
#include "outputs/CaveElements.h"
#include "outputs/PngFile.h"
#include "picture/C64Palette.h"
#include "picture/CellDrawing.h"

namespace {

constexpr std::uint32_t kTilePixels = 16;              // a tile is 2 x 2 cells of 8 x 8
constexpr std::uint32_t kTileBytes = kTilePixels / 2;  // a tile row, 2 pixels a byte
constexpr std::uint32_t kMapColumns = 40;
constexpr std::uint32_t kMapRows = 22;
constexpr std::uint32_t kWindowColumns = 20;  // an intermission's window
constexpr std::uint32_t kWindowRows = 12;
constexpr std::uint32_t kAcross = 5;
constexpr std::uint32_t kMargin = 16;
constexpr std::uint32_t kTextScale = 2;
constexpr std::uint32_t kLineHeight = 12 * kTextScale;  // a heading's or legend line's band
constexpr std::uint32_t kPanelWidth = kMapColumns * kTilePixels;
constexpr std::uint32_t kPanelHeight = kLineHeight + kMapRows * kTilePixels + kMargin;

constexpr std::uint8_t kTextColour = 1;  // white
constexpr std::uint8_t kBoxColour = 12;  // grey
constexpr std::uint8_t kBoxLetterColour = 1;

// A 4-bit picture of its own size, all black when made.
class cPixels {
public:
    cPixels(std::uint32_t width, std::uint32_t height)
        : width(width), stride(width / 2), bytes(static_cast<std::size_t>(stride) * height, 0) {}

    void Set(std::uint32_t x, std::uint32_t y, std::uint8_t colour) {
        if (x >= width || y >= bytes.size() / stride) {
            return;
        }
        std::uint8_t& byte = bytes[static_cast<std::size_t>(y) * stride + x / 2];
        byte = (x & 1) == 0 ? static_cast<std::uint8_t>((byte & 0x0F) | (colour << 4))
                            : static_cast<std::uint8_t>((byte & 0xF0) | colour);
    }

    // A character of the sheet's own font, each pixel scale x scale: its
    // rows first to first + count.
    void Glyph(std::uint32_t x, std::uint32_t y, char c, std::uint8_t colour, std::uint32_t scale,
               std::uint32_t first = 0, std::uint32_t count = kGlyphHeight) {
        const std::uint8_t* rows = GlyphRows(c) + first;
        for (std::uint32_t row = 0; row < count; ++row) {
            for (std::uint32_t column = 0; column < kGlyphWidth; ++column) {
                if ((rows[row] >> (kGlyphWidth - 1 - column) & 1) == 0) {
                    continue;
                }
                for (std::uint32_t dy = 0; dy < scale; ++dy) {
                    for (std::uint32_t dx = 0; dx < scale; ++dx) {
                        Set(x + column * scale + dx, y + row * scale + dy, colour);
                    }
                }
            }
        }
    }

    void Text(std::uint32_t x, std::uint32_t y, const std::string& text, std::uint8_t colour) {
        for (const char c : text) {
            Glyph(x, y, c, colour, kTextScale);
            x += (kGlyphWidth + 1) * kTextScale;
        }
    }

    // A tile of 16 x 16 pixels (16 rows of 8 bytes) at an even x.
    void Tile(std::uint32_t x, std::uint32_t y, const std::uint8_t* tile) {
        for (std::uint32_t row = 0; row < kTilePixels; ++row) {
            std::memcpy(&bytes[static_cast<std::size_t>(y + row) * stride + x / 2],
                        tile + row * kTileBytes, kTileBytes);
        }
    }

    std::vector<std::uint8_t> Take() { return std::move(bytes); }

private:
    std::uint32_t width;
    std::uint32_t stride;
    std::vector<std::uint8_t> bytes;
};

using TilePixels = std::uint8_t[kTilePixels * kTileBytes];

// An element the live cave did not teach: its text-map character, twice
// the font's size, in a grey box one pixel wide. The box holds seven rows
// of the glyph: a letter with a descender (the firefly's q) loses its
// blank top row instead.
void DrawUnlearned(TilePixels& tile, char letter) {
    cPixels box(kTilePixels, kTilePixels);
    for (std::uint32_t i = 0; i < kTilePixels; ++i) {
        box.Set(i, 0, kBoxColour);
        box.Set(i, kTilePixels - 1, kBoxColour);
        box.Set(0, i, kBoxColour);
        box.Set(kTilePixels - 1, i, kBoxColour);
    }
    const bool descender = GlyphRows(letter)[kGlyphBodyHeight] != 0;
    box.Glyph(3, 1, letter, kBoxLetterColour, 2, descender ? 1 : 0, kGlyphBodyHeight);
    const std::vector<std::uint8_t> pixels = box.Take();
    std::memcpy(tile, pixels.data(), sizeof tile);
}

// The 64 element codes' tiles in one cave's colours.
void DrawTiles(const LearnedTiles& tiles, const std::uint8_t (&colours)[3],
               TilePixels (&drawn)[64]) {
    const std::uint8_t palette[4] = {0, colours[0], colours[1], colours[2]};
    for (unsigned code = 0; code < 64; ++code) {
        const unsigned group = TileGroupOf(static_cast<std::uint8_t>(code));
        if (group == kTileGroups || !tiles.learned[group]) {
            DrawUnlearned(drawn[code], ElementOf(static_cast<std::uint8_t>(code)).mapChar);
            continue;
        }
        const CellArea area{drawn[code], 2, 2};
        const std::uint8_t* chars = tiles.chars[group];
        PaintChar(area, tiles.charSet, chars[0], 0, 0, palette);
        PaintChar(area, tiles.charSet, chars[1], 1, 0, palette);
        PaintChar(area, tiles.charSet, chars[2], 0, 1, palette);
        PaintChar(area, tiles.charSet, chars[3], 1, 1, palette);
    }
}

void DrawCave(cPixels& sheet, std::uint32_t x, std::uint32_t y, const SheetCave& cave,
              const LearnedTiles& tiles) {
    sheet.Text(x, y, cave.heading, kTextColour);
    y += kLineHeight;
    TilePixels drawn[64];
    DrawTiles(tiles, cave.colours, drawn);
    const std::uint32_t columns = cave.intermission ? kWindowColumns : kMapColumns;
    const std::uint32_t rows = cave.intermission ? kWindowRows : kMapRows;
    for (std::uint32_t row = 0; row < rows; ++row) {
        for (std::uint32_t column = 0; column < columns; ++column) {
            // A code above $3F (no cave holds one) is drawn as unused.
            const std::uint8_t code = cave.map[row * kMapColumns + column];
            sheet.Tile(x + column * kTilePixels, y + row * kTilePixels,
                       drawn[code < 64 ? code : 0x3F]);
        }
    }
}

// The paragraphs cut at spaces into lines of at most `fit` characters (a
// word longer than that stands on a line of its own).
std::vector<std::string> WrapLines(const std::vector<std::string>& paragraphs, std::size_t fit) {
    std::vector<std::string> lines;
    for (const std::string& paragraph : paragraphs) {
        std::string line;
        std::size_t start = 0;
        while (start <= paragraph.size()) {
            std::size_t end = paragraph.find(' ', start);
            if (end == std::string::npos) {
                end = paragraph.size();
            }
            const std::string word = paragraph.substr(start, end - start);
            if (!line.empty() && line.size() + 1 + word.size() > fit) {
                lines.push_back(line);
                line.clear();
            }
            line += (line.empty() ? "" : " ") + word;
            start = end + 1;
        }
        lines.push_back(line);
    }
    return lines;
}

}  // namespace

SheetPixels DrawSheet(const std::vector<SheetCave>& caves, const LearnedTiles& tiles,
                      const std::vector<std::string>& legend) {
    const auto count = static_cast<std::uint32_t>(caves.size());
    const std::uint32_t across = count == 0 ? 1 : count < kAcross ? count : kAcross;
    const std::uint32_t down = (count + kAcross - 1) / kAcross;
    const std::uint32_t width = kMargin + across * (kPanelWidth + kMargin);
    const std::vector<std::string> lines =
        WrapLines(legend, (width - 2 * kMargin) / ((kGlyphWidth + 1) * kTextScale));
    const std::uint32_t height = kMargin + down * kPanelHeight +
                                 static_cast<std::uint32_t>(lines.size()) * kLineHeight + kMargin;

    cPixels sheet(width, height);
    for (std::uint32_t i = 0; i < count; ++i) {
        DrawCave(sheet, kMargin + (i % kAcross) * (kPanelWidth + kMargin),
                 kMargin + (i / kAcross) * kPanelHeight, caves[i], tiles);
    }
    std::uint32_t y = kMargin + down * kPanelHeight;
    for (const std::string& line : lines) {
        sheet.Text(kMargin, y, line, kTextColour);
        y += kLineHeight;
    }
    return {width, height, sheet.Take()};
}

std::string SheetPng(const std::vector<SheetCave>& caves, const LearnedTiles& tiles,
                     const std::vector<std::string>& legend) {
    const SheetPixels sheet = DrawSheet(caves, tiles, legend);
    return EncodePng(sheet.bytes.data(), sheet.width, sheet.height, kC64Palette);
}
