// The frame test behind the version hint, over expanded caves made here:
// a steel border with a few out-boxes, and the caves that show no frame.

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "job/VersionHint.h"

namespace {

constexpr std::uint8_t kWall[4] = {0x0C, 0x0D, 0x0E, 0x0F};
constexpr std::uint8_t kDirt[4] = {0x04, 0x05, 0x06, 0x07};

// An expanded cave of dirt in a steel frame, with `odd` border tiles (from
// the right-hand border down) of dirt instead, and `wallInside` tiles
// inside of steel wall.
std::vector<std::uint8_t> Cave(unsigned odd, unsigned wallInside) {
    std::vector<std::uint8_t> cave(kExpandedCaveBytes);
    unsigned inside = 0;
    for (unsigned row = 0; row < 22; ++row) {
        for (unsigned column = 0; column < 40; ++column) {
            const bool border = row == 0 || row == 21 || column == 0 || column == 39;
            bool wall = border;
            if (border && column == 39 && row >= 1 && row <= odd) {
                wall = false;
            }
            if (!border) {
                wall = inside++ < wallInside;
            }
            const std::uint8_t* tile = wall ? kWall : kDirt;
            cave[2 * row * 80 + 2 * column] = tile[0];
            cave[2 * row * 80 + 2 * column + 1] = tile[1];
            cave[(2 * row + 1) * 80 + 2 * column] = tile[2];
            cave[(2 * row + 1) * 80 + 2 * column + 1] = tile[3];
        }
    }
    return cave;
}

TEST(VersionHint, AFrameIsASteelBorderAroundSomethingElse) {
    struct Case {
        const char* what;
        std::vector<std::uint8_t> cave;
        bool frame;
    };
    const Case cases[] = {
        {"a cave in its frame", Cave(0, 0), true},
        {"four out-boxes in the border", Cave(4, 0), true},
        {"five odd border tiles", Cave(5, 0), false},
        {"steel wall inside but for a tenth", Cave(0, 760 - 76), true},
        {"steel wall inside but for fewer", Cave(0, 760 - 75), false},
        {"memory of one value", std::vector<std::uint8_t>(kExpandedCaveBytes, 0x20), false},
        {"zeros", std::vector<std::uint8_t>(kExpandedCaveBytes, 0), false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ShowsCaveFrame(c.cave.data()), c.frame) << c.what;
    }
    // Noise: no two border tiles alike.
    std::vector<std::uint8_t> noise(kExpandedCaveBytes);
    std::uint32_t state = 7;
    for (std::uint8_t& byte : noise) {
        state = state * 1103515245u + 12345u;
        byte = static_cast<std::uint8_t>(state >> 24);
    }
    EXPECT_FALSE(ShowsCaveFrame(noise.data()));
}

TEST(VersionHint, NamesTheOtherVersionOnlyWhenOnlyItsCaveHasAFrame) {
    EXPECT_STREQ(VersionHint(1, false, true),
                 "quorvex: hint: this looks like a BoulderDash 2 dump; try /v:2");
    EXPECT_STREQ(VersionHint(2, false, true),
                 "quorvex: hint: this looks like a BoulderDash 1 dump; try /v:1");
    for (const std::uint16_t version : {1, 2}) {
        EXPECT_EQ(VersionHint(version, true, true), nullptr);
        EXPECT_EQ(VersionHint(version, true, false), nullptr);
        EXPECT_EQ(VersionHint(version, false, false), nullptr);
    }
    EXPECT_EQ(OtherVersionExcave(1), 0x1003);
    EXPECT_EQ(OtherVersionExcave(2), 0x4003);
}

// The kinds of file given by mistake, told by their first bytes; anything
// else (a dump of noise or of zeros, a head of nothing) gets no hint.
TEST(VersionHint, NoCaveHintNamesTheKindOfFileItsHeadShows) {
    const std::string prefix = "quorvex: hint: this does not look like a BoulderDash dump (";
    struct Case {
        std::string head;
        const char* kind;  // null: no hint
    };
    const std::string zeros(64, '\0');
    const Case cases[] = {
        {std::string("\x89PNG\r\n\x1a\n") + zeros, "it looks like a PNG picture"},
        {std::string("\xff\xd8\xff\xe0") + zeros, "it looks like a JPEG picture"},
        {"GIF87a" + zeros, "it looks like a GIF picture"},
        {"GIF89a" + zeros, "it looks like a GIF picture"},
        {std::string("PK\x03\x04", 4) + zeros, "it looks like a zip archive"},
        {"%PDF-1.7\n" + zeros, "it looks like a PDF document"},
        {"Once upon a time\r\n\tthere was a cave.\f\xc3\xa4\n", "it looks like text"},
        {"a line\x7f", nullptr},
        {"/7" + zeros, nullptr},  // a C64 dump: the processor port, then zeros
        {std::string("\x89PNG\r\n\0", 7), nullptr},  // cut short, and no text
        {"", nullptr},
    };
    for (const Case& c : cases) {
        const char* hint =
            NoCaveHint(reinterpret_cast<const std::uint8_t*>(c.head.data()), c.head.size());
        if (c.kind == nullptr) {
            EXPECT_EQ(hint, nullptr) << c.head;
        } else {
            ASSERT_NE(hint, nullptr) << c.kind;
            EXPECT_EQ(std::string(hint), prefix + c.kind + ")");
        }
    }
}

}  // namespace
