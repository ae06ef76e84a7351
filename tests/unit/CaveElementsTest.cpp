// Every lattice code, 0x00 to 0xFF: its character in the text map, its letter
// in a cave file and what the counts make of it, as the game's element codes
// and the cave file format give them.

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "outputs/CaveCounts.h"
#include "outputs/CaveElements.h"

namespace {

// The counts of a dirt cave with the code at one tile inside, as the names
// of the counts that are not zero.
std::string CountedAs(std::uint8_t code) {
    std::vector<std::uint8_t> lattice(kMapColumns * kMapRows, 0x01);
    lattice[5 * kMapColumns + 7] = code;
    const CaveFacts facts = {lattice.data(), {0, 0, 0}, 1, "cave"};
    const CaveCounts c = CountCave(facts);
    std::string names;
    const auto add = [&names](bool counted, const char* name) {
        if (counted) {
            names += names.empty() ? name : std::string(" ") + name;
        }
    };
    add(c.diamonds == 1, "diamond");
    add(c.diamondsFalling == 1, "falling");
    add(c.boulders == 1, "boulder");
    add(c.bouldersFalling == 1, "falling");
    add(c.fireflies.Total() == 1, "firefly");
    add(c.butterflies.Total() == 1, "butterfly");
    for (const ByFacing* flies : {&c.fireflies, &c.butterflies}) {
        add(flies->left == 1, "left");
        add(flies->up == 1, "up");
        add(flies->right == 1, "right");
        add(flies->down == 1, "down");
    }
    add(c.amoeba == 1, "amoeba");
    add(c.magicWall == 1, "magic wall");
    add(c.growingWall == 1, "growing wall");
    add(c.explosionsToSpace == 1, "explosion to space");
    add(c.explosionsToDiamond == 1, "explosion to diamond");
    add(c.inBoxes == 1, "in-box");
    add(c.openOutBoxes == 1, "open out-box");
    add(c.closedOutBoxes == 1, "closed out-box");
    add(c.borderOutBoxes != 0, "on the border");
    add(c.rockfords == 1 && c.rockford.column == 7 && c.rockford.row == 5, "Rockford");
    add(c.rockfordAppearing, "appearing");
    add(c.unused.size() == 1 && c.unused[0].code == code && c.unused[0].place.column == 7 &&
            c.unused[0].place.row == 5,
        "unused");
    return names;
}

struct CodeCase {
    std::uint8_t first;
    std::uint8_t last;
    char mapChar;
    char caveChar;  // 0: no cave file can hold it
    const char* counted;
};

// clang-format off
constexpr CodeCase kCodes[] = {
    {0x00, 0x00, ' ', ' ', ""},
    {0x01, 0x01, '.', '.', ""},
    {0x02, 0x02, 'w', 'w', ""},
    {0x03, 0x03, 'M', 'M', "magic wall"},
    {0x04, 0x04, 'X', 'X', "closed out-box"},
    {0x05, 0x05, '%', '%', "open out-box"},
    {0x06, 0x06, 'E', 'E', ""},
    {0x07, 0x07, 'W', 'W', ""},
    {0x08, 0x08, 'Q', 'Q', "firefly left"},
    {0x09, 0x09, 'o', 'o', "firefly up"},
    {0x0A, 0x0A, 'O', 'O', "firefly right"},
    {0x0B, 0x0B, 'q', 'q', "firefly down"},
    {0x0C, 0x0C, 'Q', 'Q', "firefly left"},
    {0x0D, 0x0D, 'o', 'o', "firefly up"},
    {0x0E, 0x0E, 'O', 'O', "firefly right"},
    {0x0F, 0x0F, 'q', 'q', "firefly down"},
    {0x10, 0x11, 'r', 'r', "boulder"},
    {0x12, 0x13, 'R', 'R', "boulder falling"},
    {0x14, 0x15, 'd', 'd', "diamond"},
    {0x16, 0x17, 'D', 'D', "diamond falling"},
    {0x18, 0x1A, '?', 0, "unused"},
    {0x1B, 0x1F, '*', ' ', "explosion to space"},
    {0x20, 0x24, '+', 'd', "explosion to diamond"},
    {0x25, 0x25, 'P', 'P', "in-box"},
    {0x26, 0x28, '&', 'P', "Rockford appearing"},
    {0x29, 0x29, '?', 0, "unused"},
    {0x2A, 0x2B, 'x', 'x', "growing wall"},
    {0x2C, 0x2F, '?', 0, "unused"},
    {0x30, 0x30, 'c', 'c', "butterfly down"},
    {0x31, 0x31, 'C', 'C', "butterfly left"},
    {0x32, 0x32, 'b', 'b', "butterfly up"},
    {0x33, 0x33, 'B', 'B', "butterfly right"},
    {0x34, 0x34, 'c', 'c', "butterfly down"},
    {0x35, 0x35, 'C', 'C', "butterfly left"},
    {0x36, 0x36, 'b', 'b', "butterfly up"},
    {0x37, 0x37, 'B', 'B', "butterfly right"},
    {0x38, 0x39, '@', '@', "Rockford"},
    {0x3A, 0x3B, 'a', 'a', "amoeba"},
    {0x3C, 0xFF, '?', 0, "unused"},
};
// clang-format on

TEST(CaveElements, EveryCodeHasItsCharactersAndItsCount) {
    unsigned next = 0;
    for (const CodeCase& range : kCodes) {
        ASSERT_EQ(range.first, next) << "the table leaves out a code";
        for (unsigned code = range.first; code <= range.last; ++code) {
            const Element& element = ElementOf(static_cast<std::uint8_t>(code));
            SCOPED_TRACE(testing::Message() << "code 0x" << std::hex << code);
            EXPECT_EQ(element.mapChar, range.mapChar);
            EXPECT_EQ(element.caveChar, range.caveChar);
            EXPECT_EQ(CountedAs(static_cast<std::uint8_t>(code)), range.counted);
        }
        next = range.last + 1u;
    }
    EXPECT_EQ(next, 0x100u);
}

// The text map's own characters are no cave-file letter, and every
// character the map shows has one meaning: a cave-file letter or a line of
// the legend.
TEST(CaveElements, OwnCharactersAreNoCaveFileLetter) {
    std::string letters;
    std::string own;
    for (unsigned code = 0; code < 0x40; ++code) {
        const Element& element = ElementOf(static_cast<std::uint8_t>(code));
        if (element.caveChar != 0 && element.caveChar != kOpenOutBoxChar &&
            element.caveChar != kRockfordChar) {
            letters += element.caveChar;
        }
    }
    for (const OwnMapChar& ownChar : kOwnMapChars) {
        EXPECT_EQ(letters.find(ownChar.mapChar), std::string::npos) << ownChar.mapChar;
        EXPECT_EQ(own.find(ownChar.mapChar), std::string::npos) << ownChar.mapChar;
        own += ownChar.mapChar;
    }
    for (unsigned code = 0; code < 0x100; ++code) {
        const Element& element = ElementOf(static_cast<std::uint8_t>(code));
        if (element.kind == ElementKind::outBoxOpen || element.kind == ElementKind::rockford) {
            continue;  // the cave file's own map codes, '%' and '@' in both
        }
        const bool ownChar = own.find(element.mapChar) != std::string::npos;
        EXPECT_NE(ownChar, element.mapChar == element.caveChar) << "code " << code;
    }
}

}  // namespace
