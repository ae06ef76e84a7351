#pragma once
// cCanvas: the picture in the program's own memory, drawn cell by cell with
// the bitmap's pixel rules before any output file exists. Its pixel area is
// byte for byte the pixel area of the bitmap file: 4 bits a pixel, top row
// first, a row of 4 x width bytes. A new canvas holds zero bytes.

#include <cstdint>
#include <cstdlib>
#include <memory>

#include "CellDrawing.h"

class cCanvas {
public:
    // Raises std::bad_alloc when the memory cannot be had.
    cCanvas(std::uint8_t width, std::uint8_t height);

    // As cBitmapFile's DrawChar and DrawBox.
    void DrawChar(const std::uint8_t* charData, std::uint8_t code, std::uint8_t col,
                  std::uint8_t row, const std::uint8_t* colours) {
        PaintChar(Area(), charData, code, col, row, colours);
    }
    void DrawChar(const std::uint8_t* charData, std::uint8_t code, std::uint8_t col,
                  std::uint8_t row, const cCellColours& colours) {
        PaintChar(Area(), charData, code, col, row, colours);
    }
    void DrawBox(std::uint8_t x1, std::uint8_t y1, std::uint8_t x2, std::uint8_t y2,
                 std::uint8_t colour) {
        PaintBox(Area(), x1, y1, x2, y2, colour);
    }

    std::uint8_t Width() const { return width; }
    std::uint8_t Height() const { return height; }
    // The pixel area, width x height x 32 bytes.
    const std::uint8_t* Pixels() const { return pixels.get(); }
    std::uint32_t PixelBytes() const { return size; }

private:
    CellArea Area() { return {pixels.get(), width, height}; }

    // Zeroed memory from calloc, which a fresh block from the system need
    // not clear again: the job draws every byte of it anyway.
    struct FreeBytes {
        void operator()(std::uint8_t* bytes) const { std::free(bytes); }
    };
    std::unique_ptr<std::uint8_t, FreeBytes> pixels;
    std::uint32_t size;
    std::uint8_t width;
    std::uint8_t height;
};
