/*
 * Sizes the pixel store at 32 bytes a cell: 80 x 44 cells take 112640.
 */
#include "cCanvas.h"

cCanvas::cCanvas(std::uint8_t width, std::uint8_t height)
    : pixels(static_cast<std::size_t>(width) * height * 32u), width(width), height(height) {}
