/*
 * Paints character cells and box outlines into a pixel area that holds two 4-bit pixels in a byte.
 * A colour is first turned into a fill byte with the same value in both halves, so storing one
 * byte paints two pixels. One PaintChar works out its four fills for each cell; the other copies
 * ready rows from a cCellColours, with the same result. The painting functions check their
 * coordinates before they form an address.
 */
#include "CellDrawing.h"

#include <cstddef>
#include <cstring>

namespace {

// The fill byte of colour index (0 to 3): its palette index in both pixels,
// the last colour by its low 3 bits only.
std::uint8_t FillOf(const std::uint8_t* colours, int index) {
    const int mask = index == 3 ? 0x07 : 0x0F;
    // Multiplying by 0x11 copies the low half into the high one: 0x0A gives 0xAA. At index 3, 0x0E
    // is first cut to 6 and gives 0x66.
    return static_cast<std::uint8_t>((colours[index] & mask) * 0x11);
}

}  // namespace

void PaintChar(const CellArea& area, const std::uint8_t* charData, std::uint8_t code,
               std::uint8_t col, std::uint8_t row, const std::uint8_t* colours) {
    if (area.pixels == nullptr || col >= area.width || row >= area.height) {
        return;  // never write outside the pixel area
    }
    const std::uint32_t stride = 4u * area.width;
    // A code takes 8 bytes, so charData must reach 2048 bytes if codes up to 255 occur.
    const std::uint8_t* source = charData + static_cast<std::uint32_t>(code) * 8u;
    // With width 40, cell (2, 1) starts at (8 * 1 * 40 + 2) * 4 = 1288: eight pixel rows of 160
    // bytes, then two cells of 4.
    std::uint8_t* dest = area.pixels + (8u * row * area.width + col) * 4u;

    const std::uint8_t fill[4] = {FillOf(colours, 0), FillOf(colours, 1), FillOf(colours, 2),
                                  FillOf(colours, 3)};

    for (int line = 0; line < 8; ++line) {
        const std::uint8_t bits = *source++;
        // The highest pair is the leftmost: 0x1B, binary 00 01 10 11, paints fills 0, 1, 2, 3 from
        // left to right.
        dest[0] = fill[(bits >> 6) & 3];
        dest[1] = fill[(bits >> 4) & 3];
        dest[2] = fill[(bits >> 2) & 3];
        dest[3] = fill[bits & 3];
        dest += stride;
    }
}

cCellColours::cCellColours(const std::uint8_t* colours) {
    const std::uint8_t fill[4] = {FillOf(colours, 0), FillOf(colours, 1), FillOf(colours, 2),
                                  FillOf(colours, 3)};
    for (std::size_t bits = 0; bits < rows.size(); ++bits) {
        rows[bits] = {fill[(bits >> 6) & 3], fill[(bits >> 4) & 3], fill[(bits >> 2) & 3],
                      fill[bits & 3]};
    }
}

void PaintChar(const CellArea& area, const std::uint8_t* charData, std::uint8_t code,
               std::uint8_t col, std::uint8_t row, const cCellColours& colours) {
    if (area.pixels == nullptr || col >= area.width || row >= area.height) {
        return;  // never write outside the pixel area
    }
    const std::uint32_t stride = 4u * area.width;
    const std::uint8_t* source = charData + static_cast<std::uint32_t>(code) * 8u;
    std::uint8_t* dest = area.pixels + (8u * row * area.width + col) * 4u;
    for (int line = 0; line < 8; ++line) {
        std::memcpy(dest, colours.Row(source[line]), 4);
        dest += stride;
    }
}

void PaintBox(const CellArea& area, std::uint8_t x1, std::uint8_t y1, std::uint8_t x2,
              std::uint8_t y2, std::uint8_t colour) {
    if (area.pixels == nullptr || x1 >= area.width || x2 >= area.width || y1 >= area.height ||
        y2 >= area.height) {
        return;  // never write outside the pixel area
    }
    std::uint8_t* pixels = area.pixels;
    const std::uint32_t stride = 4u * area.width;
    // colour has to be 0 to 15 for two equal pixels, as 5 gives 0x55; higher bits would mix into
    // the left pixel.
    const auto fill = static_cast<std::uint8_t>(((colour << 4) & 0xFF) | colour);

    // Top and bottom lines: two pixel rows each.
    const int across = 4 * (x2 - x1 + 1);
    // Signed on purpose: with x2 left of x1 a negative count would become a huge size_t in memset.
    // Cells 3 to 5 give 12 bytes.
    if (across > 0) {
        // The first two rows of the top cells and the last two of the bottom cells: y1 = y2 = 2
        // gives 16, 17, 22 and 23.
        const std::uint32_t rows[4] = {8u * y1, 8u * y1 + 1, 8u * y2 + 6, 8u * y2 + 7};
        for (const std::uint32_t r : rows) {
            std::memset(pixels + r * stride + 4u * x1, fill, static_cast<std::size_t>(across));
        }
    }

    // Side lines: the outer byte (two pixels) of the left and right cells.
    const int down = 8 * (y2 - y1 + 1);
    if (down > 0) {
        std::uint8_t* left = pixels + 8u * y1 * stride + 4u * x1;
        // Byte 3 is the last of the cell's four, so the line lies on its right edge.
        std::uint8_t* right = pixels + 8u * y1 * stride + 4u * x2 + 3u;
        for (int i = 0; i < down; ++i) {
            *left = fill;
            *right = fill;
            left += stride;
            right += stride;
        }
    }
}
