#include "CellDrawing.h"

#include <cstddef>
#include <cstring>

void PaintChar(const CellArea& area, const std::uint8_t* charData, std::uint8_t code,
               std::uint8_t col, std::uint8_t row, const std::uint8_t* colours) {
    if (area.pixels == nullptr || col >= area.width || row >= area.height) {
        return;  // never write outside the pixel area
    }
    const std::uint32_t stride = 4u * area.width;
    const std::uint8_t* source = charData + static_cast<std::uint32_t>(code) * 8u;
    std::uint8_t* dest = area.pixels + (8u * row * area.width + col) * 4u;

    // Fill bytes of the four colours: the palette index in both pixels.
    std::uint8_t fill[4];
    fill[0] = static_cast<std::uint8_t>((colours[0] & 0x0F) * 0x11);
    fill[1] = static_cast<std::uint8_t>((colours[1] & 0x0F) * 0x11);
    fill[2] = static_cast<std::uint8_t>((colours[2] & 0x0F) * 0x11);
    fill[3] = static_cast<std::uint8_t>((colours[3] & 0x07) * 0x11);

    for (int line = 0; line < 8; ++line) {
        const std::uint8_t bits = *source++;
        dest[0] = fill[(bits >> 6) & 3];
        dest[1] = fill[(bits >> 4) & 3];
        dest[2] = fill[(bits >> 2) & 3];
        dest[3] = fill[bits & 3];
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
    const auto fill = static_cast<std::uint8_t>(((colour << 4) & 0xFF) | colour);

    // Top and bottom lines: two pixel rows each.
    const int across = 4 * (x2 - x1 + 1);
    if (across > 0) {
        const std::uint32_t rows[4] = {8u * y1, 8u * y1 + 1, 8u * y2 + 6, 8u * y2 + 7};
        for (const std::uint32_t r : rows) {
            std::memset(pixels + r * stride + 4u * x1, fill, static_cast<std::size_t>(across));
        }
    }

    // Side lines: the outer byte (two pixels) of the left and right cells.
    const int down = 8 * (y2 - y1 + 1);
    if (down > 0) {
        std::uint8_t* left = pixels + 8u * y1 * stride + 4u * x1;
        std::uint8_t* right = pixels + 8u * y1 * stride + 4u * x2 + 3u;
        for (int i = 0; i < down; ++i) {
            *left = fill;
            *right = fill;
            left += stride;
            right += stride;
        }
    }
}
