#pragma once
// The 16 colours of the C64 in its own colour-code order, as 0x00RRGGBB, so
// that a C64 colour code is a palette index.

#include <cstdint>

constexpr std::uint32_t kC64Palette[16] = {
    0x000000,  // 0 black
    0xFFFFFF,  // 1 white
    0x894036,  // 2 red
    0x7ABFC7,  // 3 cyan
    0x8A46AE,  // 4 purple
    0x68A941,  // 5 green
    0x3E31A2,  // 6 blue
    0xD0DC71,  // 7 yellow
    0x905F25,  // 8 orange
    0x5C4700,  // 9 brown
    0xBB776D,  // 10 light red
    0x555555,  // 11 dark grey
    0x808080,  // 12 grey
    0xACEAA8,  // 13 light green
    0x7C70DA,  // 14 light blue
    0xABABAB,  // 15 light grey
};
