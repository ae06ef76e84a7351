#pragma once
// The sheet: caves side by side on one picture, five across, each under its
// heading and in its own colours, drawn tile by tile with the graphics the
// live cave taught (LearnedTiles). A tile whose element was not learned is
// drawn as its text-map character in a grey box, which the game never shows;
// the legend below the caves says which. An intermission shows its 20 x 12
// window. The picture is 16 colours in the C64 palette, encoded as a PNG.

#include <cstdint>
#include <string>
#include <vector>

#include "LearnedTiles.h"

struct SheetCave {
    std::string heading;
    bool intermission;
    std::uint8_t colours[3];  // the C64 colour codes of colours 1 to 3
    const std::uint8_t* map;  // 880 element codes, row after row
};

// The sheet's pixels: height rows of width / 2 bytes, top first, the left
// pixel of a byte in its high four bits (the PNG's and the BMP's layout).
struct SheetPixels {
    std::uint32_t width;
    std::uint32_t height;
    std::vector<std::uint8_t> bytes;
};

// The caves in their order, five to a row, then the legend's paragraphs,
// each wrapped at spaces to the sheet's width.
SheetPixels DrawSheet(const std::vector<SheetCave>& caves, const LearnedTiles& tiles,
                      const std::vector<std::string>& legend);

// The sheet as a PNG file's bytes.
std::string SheetPng(const std::vector<SheetCave>& caves, const LearnedTiles& tiles,
                     const std::vector<std::string>& legend);
