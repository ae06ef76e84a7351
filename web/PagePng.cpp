// The page's PNG: the program's own encoder, called by the page's worker
// with the picture's colour codes, the palette and the scale that the page's
// selects chose. The console program writes its PNG at scale 1 in its own
// palette; only the page chooses others, so the command line has no switch
// for them.

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>

#include "outputs/PngFile.h"

// pixels: height rows of (width + 1) / 2 bytes, top row first, two codes a
// byte (the left one in the high four bits); palette: 16 colours as
// 0x00RRGGBB; scale: 1 to kMaxPngScale. Returns the PNG in memory that the
// caller frees with free(), its length in *length; null for a scale out of
// range, an empty picture, or no memory for it.
extern "C" std::uint8_t* quorvex_page_png(const std::uint8_t* pixels, std::uint32_t width,
                                          std::uint32_t height, const std::uint32_t* palette,
                                          std::uint32_t scale, std::uint32_t* length) {
    *length = 0;
    if (scale < 1 || scale > kMaxPngScale || width == 0 || height == 0) {
        return nullptr;
    }
    std::uint32_t colours[16];
    std::memcpy(colours, palette, sizeof colours);
    try {
        const std::string png = EncodePng(pixels, width, height, colours, scale);
        auto* out = static_cast<std::uint8_t*>(std::malloc(png.size()));
        if (out == nullptr) {
            return nullptr;
        }
        std::memcpy(out, png.data(), png.size());
        *length = static_cast<std::uint32_t>(png.size());
        return out;
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}
