// The counts of a cave as it stands: out-boxes by place, Rockford among
// several, unused codes in row order.

#include <gtest/gtest.h>

#include "CaveFactsMaker.h"
#include "outputs/CaveCounts.h"

namespace {

// The boxes are put out of row order, so the expected list also shows that the result follows the
// lattice and not the order of placing.
TEST(CaveCounts, OutBoxesOnTheBorderAreThoseThePictureOutlines) {
    MadeCave cave;
    cave.Put(0, 0, 0x04);    // corner
    cave.Put(39, 21, 0x05);  // the other corner
    cave.Put(1, 1, 0x04);    // one tile inside
    cave.Put(38, 20, 0x05);
    cave.Put(39, 10, 0x04);  // right-hand border
    const CaveCounts counts = CountCave(cave.facts);
    // Stops the test on a wrong size, because the loop below indexes five entries.
    ASSERT_EQ(counts.outBoxes.size(), 5u);
    EXPECT_EQ(counts.openOutBoxes, 2u);
    EXPECT_EQ(counts.closedOutBoxes, 3u);
    // The two corners and column 39 of row 10; the boxes at 1,1 and 38,20 touch no edge.
    EXPECT_EQ(counts.borderOutBoxes, 3u);
    // Row after row, left to right.
    const struct {
        unsigned column, row;
        bool open, border;
    } expected[] = {{0, 0, false, true},
                    {1, 1, false, false},
                    {39, 10, false, true},
                    {38, 20, true, false},
                    {39, 21, true, true}};
    for (std::size_t i = 0; i < 5; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(counts.outBoxes[i].place.column, expected[i].column);
        EXPECT_EQ(counts.outBoxes[i].place.row, expected[i].row);
        EXPECT_EQ(counts.outBoxes[i].open, expected[i].open);
        EXPECT_EQ(counts.outBoxes[i].onBorder, expected[i].border);
    }
}

TEST(CaveCounts, RockfordIsTheFirstInRowOrderAndAllAreCounted) {
    MadeCave none;
    EXPECT_EQ(CountCave(none.facts).rockfords, 0u);

    MadeCave cave;
    cave.Put(30, 9, 0x39);  // Rockford, marked as moved
    cave.Put(2, 10, 0x38);
    // Put last and further right than the one in column 2, yet first because row 4 comes before
    // rows 9 and 10. It is also the only one with an appearing code, so the flag must come from
    // the first found.
    cave.Put(12, 4, 0x27);  // appearing, and the first
    const CaveCounts counts = CountCave(cave.facts);
    EXPECT_EQ(counts.rockfords, 3u);
    EXPECT_EQ(counts.rockford.column, 12);
    EXPECT_EQ(counts.rockford.row, 4);
    EXPECT_TRUE(counts.rockfordAppearing);
}

TEST(CaveCounts, UnusedCodesWithTheirPlaces) {
    MadeCave cave;
    // Put first but on the last tile, so it has to be listed last.
    cave.Put(39, 21, 0xFF);
    cave.Put(5, 3, 0x2C);
    // Cut to its low six bits this code would be 0x00, plain space, and would not be listed.
    cave.Put(6, 3, 0x40);
    const CaveCounts counts = CountCave(cave.facts);
    ASSERT_EQ(counts.unused.size(), 3u);
    EXPECT_EQ(counts.unused[0].code, 0x2C);
    EXPECT_EQ(counts.unused[0].place.column, 5);
    EXPECT_EQ(counts.unused[0].place.row, 3);
    EXPECT_EQ(counts.unused[1].code, 0x40);
    EXPECT_EQ(counts.unused[2].code, 0xFF);
    EXPECT_EQ(counts.unused[2].place.column, 39);
    EXPECT_EQ(counts.unused[2].place.row, 21);
}

}  // namespace
