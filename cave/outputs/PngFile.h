#pragma once
// The picture as a 16-colour indexed PNG: the same pixels as the BMP, rows
// top first, 4 bits a pixel, the palette in a PLTE chunk of 16 entries, the
// rows deflated by zlib. Nothing in the file depends on the time or the
// host: the same picture always gives the same bytes.

#include <cstdint>
#include <string>
#include "OutputSource.h"

// pixels: height rows of (width + 1) / 2 bytes, top row first, the left
// pixel in the high four bits, as in the BMP's pixel area. palette: 16
// colours as 0x00RRGGBB. scale (1 to kMaxPngScale; 0 counts as 1): every
// pixel a scale x scale square of the PNG, whose size is then width * scale
// by height * scale (the page's larger PNGs; the program writes scale 1).
// level: zlib's, 1 (the fastest that still looks for repeats: a cave's
// filtered rows deflate to about a tenth in a few tenths of a millisecond,
// where the lazy levels gain a fifth of the size at several times the cost
// of the whole run) unless a picture made once, by the build, is better
// smallest (9).
constexpr std::uint32_t kMaxPngScale = 32;
constexpr int kPngDeflateLevel = 1;
std::string EncodePng(const std::uint8_t* pixels, std::uint32_t width, std::uint32_t height,
                      const std::uint32_t (&palette)[16], std::uint32_t scale = 1,
                      int level = kPngDeflateLevel);

// The PNG as an output of the table: the picture drawn in memory, in the
// C64's palette.
EncodedOutput EncodePngOutput(const cOutputSource& source);
