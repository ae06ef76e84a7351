// The text file of a made cave, whole: 22 map lines of 40 characters, the
// legend, the counts.

#include <gtest/gtest.h>

#include <string>

#include "CaveFactsMaker.h"
#include "outputs/TextMap.h"

namespace {

// Compares the whole file, so a change to any wording, order or spacing in it fails here. Row 2
// gets its codes side by side from column 1, and the expected line shows their characters in the
// same order after the border's W.
TEST(TextMap, MapLegendAndCounts) {
    MadeCave cave;
    const struct {
        unsigned column;
        std::uint8_t code;
    } row2[] = {{1, 0x00},  {2, 0x26},  {3, 0x39},  {4, 0x1B},  {5, 0x24},  {6, 0x05},  {7, 0x17},
                {8, 0x13},  {9, 0x0E},  {10, 0x35}, {11, 0x3B}, {12, 0x2B}, {13, 0x03}, {14, 0x25},
                {15, 0x2C}, {16, 0x06}, {17, 0x02}, {18, 0x14}, {19, 0x10}, {20, 0x80}};
    for (const auto& tile : row2) {
        cave.Put(tile.column, 2, tile.code);
    }
    cave.Put(39, 7, 0x04);

    const std::string border(40, 'W');
    const std::string inside = "W......................................W\n";
    std::string expected = border + "\n" + inside + "W &@*+%DROCaxMP?Ewdr?..................W\n";
    // Rows 3 to 20 make 18 lines; with the two borders and rows 1 and 2 that is 22.
    for (unsigned row = 3; row < 21; ++row) {
        expected += row == 7 ? "W......................................X\n" : inside;
    }
    expected += border + "\n";
    expected +=
        "\n"
        "Letters as in BDCFF cave files; the other characters:\n"
        "  @  Rockford\n"
        "  &  Rockford appearing\n"
        "  *  explosion to space\n"
        "  +  explosion to a diamond\n"
        "  %  open out-box\n"
        "  ?  code the game does not use\n"
        "\n"
        "Diamonds: 2 (1 falling)\n"
        "Boulders: 2 (1 falling)\n"
        "Fireflies: 1 (left 0, up 0, right 1, down 0)\n"
        "Butterflies: 1 (left 1, up 0, right 0, down 0)\n"
        "Amoeba: 1\n"
        "Magic wall: 1\n"
        "Growing wall: 1\n"
        "Explosions: 1 to space, 1 to diamonds\n"
        "Out-boxes: 1 open, 1 closed, 1 on the border\n"
        "  open at column 6, row 2\n"
        "  closed at column 39, row 7, on the border\n"
        "Rockford: column 2, row 2, appearing (2 in the cave)\n"
        "In-boxes: 1\n"
        "Unused codes: 2\n"
        "  $2c at column 15, row 2\n"
        "  $80 at column 20, row 2\n";
    EXPECT_EQ(CaveTextFile(cave.facts), expected);
}

TEST(TextMap, NoRockfordAndNothingUnused) {
    MadeCave cave;
    const std::string text = CaveTextFile(cave.facts);
    // The newlines on both sides make the match a whole line.
    EXPECT_NE(text.find("\nRockford: none\n"), std::string::npos);
    // Running on into the Rockford line proves that no out-box positions are listed in between.
    EXPECT_NE(text.find("\nOut-boxes: 0 open, 0 closed, 0 on the border\nRockford"),
              std::string::npos);
    EXPECT_NE(text.find("\nUnused codes: none\n"), std::string::npos);
    // Lines end in a line feed alone.
    EXPECT_EQ(text.find('\r'), std::string::npos);
}

}  // namespace
