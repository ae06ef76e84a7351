// The map of a level built from a definition, against maps worked out here
// by hand from the game's rules: the random numbers, the four fill elements,
// each object kind and direction, the wrapping of the game's buffer both
// ways, the rows dropped and the odd bytes the game's own caves never hold.

#include <gtest/gtest.h>

#include <vector>

#include "CaveMap.h"
#include "CaveTable.h"
#include "GameFixtures.h"
#include "MadeCaveTable.h"

namespace {

constexpr std::uint8_t kSpace = 0x00;
constexpr std::uint8_t kWall = 0x02;
constexpr std::uint8_t kMagic = 0x03;
constexpr std::uint8_t kBoulder = 0x10;
constexpr std::uint8_t kDiamond = 0x14;
constexpr std::uint8_t kAmoeba = 0x3A;

// The first numbers of three seeds, worked by hand from the generator's
// steps: seed 0 passes a carry out of the first addition at its fourth
// step, seed $ee out of the second at its first, seed 2 out of the third at
// its third.
TEST(CaveRandom, GivesTheGamesNumbers) {
    struct Case {
        std::uint8_t seed;
        std::vector<unsigned> numbers;
    };
    const Case cases[] = {
        {0x00, {0, 9, 220, 56, 94, 206, 71, 10, 23, 238, 78, 120}},
        {0xEE, {120, 120, 194, 21}},
        {0x02, {1, 139, 96}},
    };
    for (const Case& c : cases) {
        cCaveRandom random(c.seed);
        for (std::size_t i = 0; i < c.numbers.size(); ++i) {
            EXPECT_EQ(random.Next(), c.numbers[i]) << "seed " << unsigned{c.seed} << ", step " << i;
        }
    }
}

// A run of cells of one element along a row, in the map's own columns.
struct Run {
    int column;
    int row;
    int count;
    std::uint8_t code;
};

// Dirt inside the steel border, then the runs over it.
CaveMap ExpectedMap(const std::vector<Run>& runs) {
    CaveMap map{};
    for (unsigned row = 0; row < kMapHeight; ++row) {
        for (unsigned column = 0; column < kMapWidth; ++column) {
            const bool border =
                row == 0 || row == kMapHeight - 1 || column == 0 || column == kMapWidth - 1;
            map[row * kMapWidth + column] = border ? 0x07 : 0x01;
        }
    }
    for (const Run& run : runs) {
        for (int i = 0; i < run.count; ++i) {
            map[static_cast<std::size_t>(run.row) * kMapWidth + run.column + i] = run.code;
        }
    }
    return map;
}

// Reads the objects as the first cave of a made table and builds level 1.
CaveMap MapOfObjects(const std::vector<std::uint8_t>& objects) {
    std::array<std::vector<std::uint8_t>, kCaveCount> definitions;
    definitions[0] = DefinitionBytes(PlainHeader(), objects);
    const std::vector<std::uint8_t> image = MadeTableImage(definitions);
    const CaveTable table = ReadCaveTable(MemoryOf(image));
    const CaveDefinition* cave = table.CaveAt(0);
    if (cave == nullptr) {
        ADD_FAILURE() << "cave A was left out";
        return CaveMap{};
    }
    return BuildCaveMap(*cave, 1);
}

std::uint8_t Point(std::uint8_t code) { return code; }
std::uint8_t Line(std::uint8_t code) { return static_cast<std::uint8_t>(0x40 | code); }
std::uint8_t Filled(std::uint8_t code) { return static_cast<std::uint8_t>(0x80 | code); }
std::uint8_t Outline(std::uint8_t code) { return static_cast<std::uint8_t>(0xC0 | code); }

struct ObjectCase {
    const char* what;
    std::vector<std::uint8_t> objects;  // stored rows: the cave's row + 2
    std::vector<Run> painted;
};

TEST(CaveMap, PaintsEachObjectAsTheGameDoes) {
    const ObjectCase cases[] = {
        {"a point", {Point(kDiamond), 5, 5}, {{5, 3, 1, kDiamond}}},
        {"a point on the border", {Point(kSpace), 0, 12}, {{0, 10, 1, kSpace}}},
        {"a line up",
         {Line(kWall), 10, 12, 3, 0},
         {{10, 10, 1, kWall}, {10, 9, 1, kWall}, {10, 8, 1, kWall}}},
        {"a line up-right",
         {Line(kWall), 10, 12, 3, 1},
         {{10, 10, 1, kWall}, {11, 9, 1, kWall}, {12, 8, 1, kWall}}},
        {"a line right", {Line(kWall), 10, 12, 3, 2}, {{10, 10, 3, kWall}}},
        {"a line down-right",
         {Line(kWall), 10, 12, 3, 3},
         {{10, 10, 1, kWall}, {11, 11, 1, kWall}, {12, 12, 1, kWall}}},
        {"a line down",
         {Line(kWall), 10, 12, 3, 4},
         {{10, 10, 1, kWall}, {10, 11, 1, kWall}, {10, 12, 1, kWall}}},
        {"a line down-left",
         {Line(kWall), 10, 12, 3, 5},
         {{10, 10, 1, kWall}, {9, 11, 1, kWall}, {8, 12, 1, kWall}}},
        {"a line left", {Line(kWall), 10, 12, 3, 6}, {{8, 10, 3, kWall}}},
        {"a line up-left",
         {Line(kWall), 10, 12, 3, 7},
         {{10, 10, 1, kWall}, {9, 9, 1, kWall}, {8, 8, 1, kWall}}},
        {"a line of one cell", {Line(kWall), 10, 12, 1, 2}, {{10, 10, 1, kWall}}},
        {"a filled rectangle",
         {Filled(kWall), 3, 4, 4, 3, kDiamond},
         {{3, 2, 4, kWall},
          {3, 3, 1, kWall},
          {4, 3, 2, kDiamond},
          {6, 3, 1, kWall},
          {3, 4, 4, kWall}}},
        {"a filled rectangle too thin for an inside",
         {Filled(kWall), 3, 4, 2, 2, kDiamond},
         {{3, 2, 2, kWall}, {3, 3, 2, kWall}}},
        {"a rectangle",
         {Outline(kMagic), 3, 4, 3, 3},
         {{3, 2, 3, kMagic}, {3, 3, 1, kMagic}, {5, 3, 1, kMagic}, {3, 4, 3, kMagic}}},
        {"objects in their order, each over the last",
         {Line(kWall), 2, 5, 5, 2, Point(kBoulder), 4, 5},
         {{2, 3, 2, kWall}, {4, 3, 1, kBoulder}, {5, 3, 2, kWall}}},
        // The buffer's wrapping: past column 39 into the next row, left of 0
        // into the row above.
        {"a line right past column 39",
         {Line(kWall), 37, 5, 5, 2},
         {{37, 3, 3, kWall}, {0, 4, 2, kWall}}},
        {"a line left past column 0",
         {Line(kWall), 1, 7, 3, 6},
         {{0, 5, 2, kWall}, {39, 4, 1, kWall}}},
        {"a point far past column 39", {Point(kDiamond), 205, 5}, {{5, 8, 1, kDiamond}}},
        {"a line down-right across the edge",
         {Line(kWall), 38, 5, 3, 3},
         {{38, 3, 1, kWall}, {39, 4, 1, kWall}, {0, 6, 1, kWall}}},
        {"a filled rectangle across the edge",
         {Filled(kWall), 38, 4, 4, 3, kDiamond},
         {{38, 2, 2, kWall},
          {0, 3, 2, kWall},
          {38, 3, 1, kWall},
          {39, 3, 1, kDiamond},
          {0, 4, 1, kDiamond},
          {1, 4, 1, kWall},
          {38, 4, 2, kWall},
          {0, 5, 2, kWall}}},
        // A rectangle 42 wide covers its own next row: row by row, a later
        // row's cells paint over the earlier row's run-on.
        {"a filled rectangle over its own run-on",
         {Filled(kWall), 1, 4, 42, 3, kDiamond},
         {{1, 2, 39, kWall},
          {0, 3, 2, kWall},
          {2, 3, 38, kDiamond},
          {0, 4, 1, kDiamond},
          {1, 4, 39, kWall},
          {0, 5, 3, kWall}}},
        // Rows dropped: what ends above row 0 or below row 21 is not painted,
        // but a column run on from row -1 lands in row 0.
        {"a point on stored row 0", {Point(kDiamond), 5, 0}, {}},
        {"a point on row -1 run on into row 0", {Point(kDiamond), 45, 1}, {{5, 0, 1, kDiamond}}},
        {"a point on row 21", {Point(kDiamond), 5, 23}, {{5, 21, 1, kDiamond}}},
        {"a point run on past row 21", {Point(kDiamond), 40, 23}, {}},
        {"a point on row 22", {Point(kDiamond), 5, 24}, {}},
        {"a line down out of the map",
         {Line(kWall), 5, 21, 4, 4},
         {{5, 19, 1, kWall}, {5, 20, 1, kWall}, {5, 21, 1, kWall}}},
        {"a line left out of the top", {Line(kWall), 1, 2, 3, 6}, {{0, 0, 2, kWall}}},
        {"a rectangle over the bottom",
         {Outline(kAmoeba), 2, 22, 3, 3},
         {{2, 20, 3, kAmoeba}, {2, 21, 1, kAmoeba}, {4, 21, 1, kAmoeba}}},
        // The odd bytes.
        {"a line of length 0", {Line(kWall), 5, 5, 0, 2}, {}},
        {"a line of length 128", {Line(kWall), 5, 5, 128, 2}, {}},
        {"a line of length 255", {Line(kWall), 5, 5, 255, 2}, {}},
        {"a line of length 127",
         {Line(kWall), 0, 5, 127, 2},
         {{0, 3, 40, kWall}, {0, 4, 40, kWall}, {0, 5, 40, kWall}, {0, 6, 7, kWall}}},
        {"a line in direction 8",
         {Line(kWall), 10, 14, 3, 8},
         {{10, 12, 1, kWall},
          {10, 11, 1, kWall},
          {10, 10, 1, kWall},
          {10, 9, 1, kWall},
          {10, 8, 1, kWall}}},
        {"a line in direction 9",
         {Line(kWall), 10, 12, 3, 9},
         {{10, 10, 1, kWall}, {10, 9, 1, kWall}, {10, 8, 1, kWall}}},
        {"a line in direction 255",
         {Line(kWall), 10, 12, 2, 255},
         {{10, 10, 1, kWall}, {10, 9, 1, kWall}}},
        {"a rectangle of width 0",
         {Outline(kMagic), 5, 5, 0, 2},
         {{4, 3, 2, kMagic}, {4, 4, 2, kMagic}}},
        {"a rectangle of height 0",
         {Outline(kMagic), 5, 5, 3, 0},
         {{5, 2, 3, kMagic}, {5, 3, 3, kMagic}}},
        {"a filled rectangle of width and height 0",
         {Filled(kWall), 5, 5, 0, 0, kDiamond},
         {{4, 2, 2, kWall}, {4, 3, 2, kWall}}},
        {"a rectangle of width 0 at column 0",
         {Outline(kMagic), 0, 5, 0, 1},
         {{39, 2, 1, kMagic}, {0, 3, 1, kMagic}}},
    };
    for (const ObjectCase& c : cases) {
        EXPECT_EQ(FixtureText(MapOfObjects(c.objects)), FixtureText(ExpectedMap(c.painted)))
            << c.what;
    }
}

// The random fill of row 1, from seed 0's numbers 0 (column 0, under the
// border), 9, 220, 56, 94 and seed 2's 1, 139, 96: a cell is dirt, and each
// element whose probability is above the number takes it, a later one
// winning; a probability of 0 never does.
TEST(CaveMap, FillsRowsOneToTwentyFromTheLevelsSeed) {
    struct Case {
        const char* what;
        std::array<std::uint8_t, 4> probabilities;
        unsigned level;
        std::vector<std::uint8_t> row1;  // columns 1 to 4 (to 2 on seed 2)
    };
    const std::array<std::uint8_t, 4> elements = {kBoulder, kDiamond, kWall, kMagic};
    const Case cases[] = {
        {"no probability", {0, 0, 0, 0}, 1, {0x01, 0x01, 0x01, 0x01}},
        {"the four in turn", {221, 57, 10, 0}, 1, {kWall, kBoulder, kDiamond, kBoulder}},
        {"a number equal to the probability misses",
         {221, 56, 9, 0},
         1,
         {kDiamond, kBoulder, kBoulder, kBoulder}},
        {"the fourth over the rest", {255, 255, 255, 255}, 1, {kMagic, kMagic, kMagic, kMagic}},
        {"the first alone", {95, 0, 0, 0}, 1, {kBoulder, 0x01, kBoulder, kBoulder}},
        {"the level's own seed", {100, 0, 0, 0}, 2, {0x01, kBoulder}},
    };
    for (const Case& c : cases) {
        std::array<std::uint8_t, kHeaderSize> header = PlainHeader(0);
        header[4 + 1] = 2;  // level 2's seed
        for (unsigned k = 0; k < 4; ++k) {
            header[24 + k] = elements[k];
            header[28 + k] = c.probabilities[k];
        }
        std::array<std::vector<std::uint8_t>, kCaveCount> definitions;
        definitions[0] = DefinitionBytes(header, {});
        const std::vector<std::uint8_t> image = MadeTableImage(definitions);
        const CaveTable table = ReadCaveTable(MemoryOf(image));
        ASSERT_NE(table.CaveAt(0), nullptr);
        const CaveMap map = BuildCaveMap(*table.CaveAt(0), c.level);
        for (std::size_t i = 0; i < c.row1.size(); ++i) {
            EXPECT_EQ(unsigned{map[kMapWidth + 1 + i]}, unsigned{c.row1[i]})
                << c.what << ", column " << i + 1;
        }
        // The border is steel whatever the fill.
        EXPECT_EQ(map[kMapWidth], 0x07) << c.what;
        EXPECT_EQ(map[2 * kMapWidth - 1], 0x07) << c.what;
        EXPECT_EQ(map[5], 0x07) << c.what;
        EXPECT_EQ(map[21 * kMapWidth + 5], 0x07) << c.what;
    }
}

}  // namespace
