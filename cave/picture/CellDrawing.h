#pragma once
// The pixel rules of the cave's cells, over a 4-bit, top-down pixel area of
// width x height character cells of 8 x 8 pixels: a cell is 4 bytes wide
// and 8 rows high, a pixel row is 4 x width bytes. The picture in memory and
// the bitmap file both draw with these.

#include <cstdint>

// Where the cells are drawn: the pixel area's first byte and its size in
// cells.
struct CellArea {
    std::uint8_t* pixels;
    std::uint8_t width;
    std::uint8_t height;
};

// Paints cell (col, row) from C64 multicolour character data: 8 row bytes of
// four 2-bit pairs, each pair picking one of the 4 colours (entry 3 by its
// low 3 bits). A cell outside the area is ignored.
void PaintChar(const CellArea& area, const std::uint8_t* charData, std::uint8_t code,
               std::uint8_t col, std::uint8_t row, const std::uint8_t* colours);

// Outlines, 2 pixels thick, the block of cells from (x1, y1) to (x2, y2). A
// call with a coordinate outside the area is ignored.
void PaintBox(const CellArea& area, std::uint8_t x1, std::uint8_t y1, std::uint8_t x2,
              std::uint8_t y2, std::uint8_t colour);
