/*
 * Sizes and allocates the zeroed pixel block that the header's inline drawing fills.
 */
#include "cCanvas.h"

#include <new>

cCanvas::cCanvas(std::uint8_t width, std::uint8_t height)
    : size(static_cast<std::uint32_t>(width) * height * 32u), width(width), height(height) {
    // calloc may return null for zero bytes, which would pass for exhausted memory.
    if (size != 0) {
        pixels.reset(static_cast<std::uint8_t*>(std::calloc(size, 1)));
        if (!pixels) {
            throw std::bad_alloc();
        }
    }
}
