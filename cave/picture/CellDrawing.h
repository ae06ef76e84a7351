#pragma once
// The pixel rules of the cave's cells, over a 4-bit, top-down pixel area of
// width x height character cells of 8 x 8 pixels: a cell is 4 bytes wide
// and 8 rows high, a pixel row is 4 x width bytes. The picture in memory and
// the bitmap file both draw with these.

#include <array>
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

// The four colours of one picture's cells as a table of the 256 row bytes
// of character data: for each, the 4 bytes (8 pixels) it paints, so that
// drawing a cell's row is one look-up and one store of 4 bytes. Made once
// for a picture, whose cells all share the colours.
class cCellColours {
public:
    // The colours as PaintChar takes them.
    explicit cCellColours(const std::uint8_t* colours);

    // The 4 bytes that the row byte bits paints.
    const std::uint8_t* Row(std::uint8_t bits) const { return rows[bits].data(); }

private:
    std::array<std::array<std::uint8_t, 4>, 256> rows;
};

// As PaintChar above, with the colours as a table.
void PaintChar(const CellArea& area, const std::uint8_t* charData, std::uint8_t code,
               std::uint8_t col, std::uint8_t row, const cCellColours& colours);

// Outlines, 2 pixels thick, the block of cells from (x1, y1) to (x2, y2). A
// call with a coordinate outside the area is ignored.
void PaintBox(const CellArea& area, std::uint8_t x1, std::uint8_t y1, std::uint8_t x2,
              std::uint8_t y2, std::uint8_t colour);
