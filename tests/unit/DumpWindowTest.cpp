#include <gtest/gtest.h>

#include "job/DumpWindow.h"

namespace {

TEST(DumpWindow, CoversOnlyWholeBlocksInsideTheWindow) {
    struct Case {
        std::uint32_t base;
        std::uint64_t end;
        std::uint32_t address;
        std::uint32_t count;
        bool covered;
    };
    const Case cases[] = {
        {0x0000, 0x10000, 0x4003, 3520, true},
        {0x0000, 0x10000, 0xFFFD, 3, true},   // ends exactly at end
        {0x0000, 0x10000, 0xFFFE, 3, false},  // one byte more
        {0x0801, 0x10801, 0x0800, 3, false},  // starts below base_addr
        {0x0801, 0x10801, 0x0801, 3, true},
        {0xF000, 0x11000, 0xFF00, 0x800, true},  // past $FFFF without wrapping
        {0xF000, 0x10100, 0xFF00, 0x800, false},
        {0x0000, 0x0000, 0x0000, 3, false},               // empty window
        {0x1000, 0x1000, 0x1000, 0, true},                // an empty block fits an empty window
        {0xFFFF, 0xFFFFFFFF, 0xFFFF, 0xFFFFFFFF, false},  // the sum does not wrap
        // A file of 4 GiB - 1 from $0001: the end lies past 32 bits.
        {0x0001, 0x100000000, 0x2413, 3, true},
        {0x0001, 0x100000000, 0xFFFF, 0xFFFF0001, true},
        {0x0001, 0x100000000, 0xFFFF, 0xFFFF0002, false},
    };
    for (const Case& c : cases) {
        DumpWindow window;
        window.base_addr = static_cast<std::uint16_t>(c.base);
        window.end = c.end;
        EXPECT_EQ(window.Covers(c.address, c.count), c.covered)
            << std::hex << "base " << c.base << " end " << c.end << " address " << c.address
            << " count " << c.count;
    }
}

TEST(DumpWindow, PointerAtTranslatesThroughOriginAndBase) {
    std::uint8_t file[16];
    for (int i = 0; i < 16; ++i) {
        file[i] = static_cast<std::uint8_t>(0xA0 + i);
    }
    DumpWindow window;
    window.bytes = file;
    window.origin = 2;
    window.base_addr = 0x0801;
    window.end = 0x0801 + 14;
    EXPECT_EQ(*window.PointerAt(0x0801), 0xA2);
    EXPECT_EQ(*window.PointerAt(0x080E), 0xAF);
    EXPECT_EQ(window.PointerAt(0x0803), file + 4);
}

}  // namespace
