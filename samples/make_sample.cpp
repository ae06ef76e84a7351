// make_sample: writes the bundled sample dump, a 64 KiB C64 memory image of
// the game in play as it would hold it while a cave is shown.
//
//   make_sample <output file>
//
// The image holds, at the version-1 default addresses, the lattice (the cave
// map of 40 x 22 tiles, in the game's element codes), the three colour bytes,
// an original multicolour character set and the expanded cave (80 x 44
// character codes); and at the first game's addresses a table of 20 cave
// definitions of this project's own design. The live cave is one of them, its
// start map built from the table by the game's rules (the game library), a
// few moves in. Every other byte is zero. The output depends on nothing but
// this file and the game library, so every compiler and library produces the
// same bytes, and a test compares the result with the committed
// samples/sample.bin.

#include <array>
#include <cstddef>
#include <cstdint>
#include <fstream>
#include <iostream>
#include <vector>

#include "C64Memory.h"
#include "CaveMap.h"
#include "CaveTable.h"

namespace {

// Where the blocks lie: the addresses the tool reads by default.
constexpr std::size_t kDumpSize = 0x10000;
constexpr std::size_t kLatticeAddr = 0x0850;
constexpr std::size_t kColourAddr = 0x2413;
constexpr std::size_t kCharsetAddr = 0x3000;
constexpr std::size_t kCaveAddr = 0x4003;

constexpr std::size_t kLatticeCols = 40;
constexpr std::size_t kLatticeRows = 22;
constexpr std::size_t kCaveCols = 80;
constexpr std::size_t kCaveRows = 44;
constexpr std::size_t kLatticeSize = kLatticeCols * kLatticeRows;  // 880
constexpr std::size_t kColourSize = 3;
constexpr std::size_t kCharsetSize = 256 * 8;             // 2048
constexpr std::size_t kCaveSize = kCaveCols * kCaveRows;  // 3520

// The blocks follow one another in memory without overlapping.
static_assert(kLatticeAddr + kLatticeSize <= kColourAddr, "lattice runs into colour info");
static_assert(kColourAddr + kColourSize <= kCharsetAddr, "colour info runs into charset");
static_assert(kCharsetAddr + kCharsetSize <= kCaveAddr, "charset runs into expanded cave");
static_assert(kCaveAddr + kCaveSize <= kDumpSize, "expanded cave runs past the dump");

// Multicolour entries 1, 2 and 3 as C64 colour codes: dirt and bricks in
// orange, steel and boulders in grey, highlights and diamonds in cyan.
constexpr std::array<std::uint8_t, kColourSize> kColours = {8, 12, 3};

// The sample's tiles, each with its own drawing in the character set. The
// lattice holds the game's element code of each (kElementCode below); the
// expanded cave shows its drawing.
namespace tile {
enum Tile : std::uint8_t {
    kSpace = 0,
    kDirt = 1,
    kBrick = 2,
    kSteel = 3,
    kHiddenExit = 4,
    kExit = 5,
    kBoulder = 6,
    kDiamond = 7,
    kPlayer = 8,
    kSpinner = 9,
    kGlider = 10,
    kTileCount = 11,
};
}  // namespace tile
using tile::kTileCount;

// The game's element code of each tile, as the lattice holds it: 04 is an
// out-box the game still shows as steel wall, 05 one that has opened; the
// spinner is a firefly facing left, the glider a butterfly facing down.
constexpr std::array<std::uint8_t, kTileCount> kElementCode = {
    0x00,  // kSpace
    0x01,  // kDirt
    0x02,  // kBrick: brick wall
    0x07,  // kSteel: steel wall
    0x04,  // kHiddenExit: closed out-box
    0x05,  // kExit: open out-box
    0x10,  // kBoulder
    0x14,  // kDiamond
    0x38,  // kPlayer: Rockford
    0x08,  // kSpinner: firefly
    0x30,  // kGlider: butterfly
};

// Each tile is drawn as 2 x 2 characters: tile t uses character codes 4t (top
// left), 4t + 1 (top right), 4t + 2 (bottom left) and 4t + 3 (bottom right).
// The art below gives each tile as 16 rows of 8 multicolour pixels: '.' is the
// black background and '1', '2', '3' are colour entries 1 to 3. The closed
// out-box looks exactly like steel wall, which is what hides it.
using TileArt = std::array<const char*, 16>;

// clang-format off
constexpr TileArt kSteelArt = {
    "3333333.",
    "3222222.",
    "3232232.",
    "32.22.2.",
    "3222222.",
    "3222222.",
    "3222222.",
    "3222222.",
    "3222222.",
    "3222222.",
    "3222222.",
    "3222222.",
    "3232232.",
    "32.22.2.",
    "3222222.",
    "2.......",
};

constexpr std::array<TileArt, kTileCount> kTileArt = {{
    // kSpace
    {
        "........",
        "........",
        "........",
        "........",
        "........",
        "........",
        "........",
        "........",
        "........",
        "........",
        "........",
        "........",
        "........",
        "........",
        "........",
        "........",
    },
    // kDirt
    {
        "1.11.111",
        "11121.11",
        ".111111.",
        "11.1121.",
        "1211.111",
        "11.111.1",
        ".1111211",
        "11.21.11",
        "1111.11.",
        "121.1111",
        "1.1111.1",
        "111.1211",
        ".11211.1",
        "11.11.11",
        "1.1112.1",
        "11111.11",
    },
    // kBrick
    {
        "11121111",
        "11121111",
        "11121111",
        "22222222",
        "11111112",
        "11111112",
        "11111112",
        "22222222",
        "11121111",
        "11121111",
        "11121111",
        "22222222",
        "11111112",
        "11111112",
        "11111112",
        "22222222",
    },
    kSteelArt,  // kSteel
    kSteelArt,  // kHiddenExit
    // kExit: a steel frame around an open, lit doorway
    {
        "3333333.",
        "3222222.",
        "32333322",
        "323..322",
        "323..322",
        "323..322",
        "323..322",
        "323..322",
        "323..322",
        "323..322",
        "323..322",
        "323..322",
        "323..322",
        "32333322",
        "3222222.",
        "2.......",
    },
    // kBoulder
    {
        "........",
        "..2222..",
        ".222222.",
        ".232222.",
        "23322222",
        "23222222",
        "22222222",
        "22222222",
        "22222222",
        "22222222",
        "2222.222",
        "222.2222",
        ".2.22222",
        ".222222.",
        "..2222..",
        "........",
    },
    // kDiamond
    {
        "........",
        "...32...",
        "..3322..",
        "..3322..",
        ".333222.",
        ".333222.",
        ".333222.",
        ".333222.",
        ".222333.",
        ".222333.",
        ".222333.",
        ".222333.",
        "..2233..",
        "..2233..",
        "...23...",
        "........",
    },
    // kPlayer
    {
        "...22...",
        "..2222..",
        "..1111..",
        "..1.1...",
        "..1111..",
        "...11...",
        ".333333.",
        "3.3333.3",
        "3.3333.3",
        "1.3333.1",
        "..3333..",
        "..2..2..",
        "..2..2..",
        "..2..2..",
        ".22..22.",
        "........",
    },
    // kSpinner
    {
        "........",
        "........",
        ".111111.",
        ".111111.",
        ".1....1.",
        ".1....1.",
        ".1.33.1.",
        ".1.33.1.",
        ".1.33.1.",
        ".1.33.1.",
        ".1....1.",
        ".1....1.",
        ".111111.",
        ".111111.",
        "........",
        "........",
    },
    // kGlider
    {
        "........",
        "33....33",
        "333..333",
        "31322313",
        "31122113",
        "33122133",
        ".332233.",
        "...22...",
        "...22...",
        ".332233.",
        "33122133",
        "31122113",
        "31322313",
        "333..333",
        "33....33",
        "........",
    },
}};
// clang-format on

// Packs one tile's art into its four characters of the character set.
void PutTileChars(std::vector<std::uint8_t>& dump, std::size_t tile, const TileArt& art) {
    for (std::size_t quarter = 0; quarter < 4; ++quarter) {
        const std::size_t code = 4 * tile + quarter;
        const std::size_t firstRow = (quarter / 2) * 8;
        const std::size_t firstCol = (quarter % 2) * 4;
        for (std::size_t row = 0; row < 8; ++row) {
            std::uint8_t bits = 0;
            for (std::size_t col = 0; col < 4; ++col) {
                const char pixel = art[firstRow + row][firstCol + col];
                const std::uint8_t entry =
                    (pixel >= '1' && pixel <= '3') ? static_cast<std::uint8_t>(pixel - '0') : 0;
                bits = static_cast<std::uint8_t>((bits << 2) | entry);
            }
            dump[kCharsetAddr + 8 * code + row] = bits;
        }
    }
}

// The cave table: the check bytes, the 20 pointers (definition i at word i
// + $582E) and the definitions, as the first game keeps them.
constexpr std::size_t kCheckBytesAddr = 0x5F3A;
constexpr std::size_t kPointersAddr = 0x5806;
constexpr std::size_t kPointerBase = 0x582E;

// The element codes the caves are made of.
namespace element {
constexpr std::uint8_t kSpace = 0x00;
constexpr std::uint8_t kDirt = 0x01;
constexpr std::uint8_t kBrick = 0x02;
constexpr std::uint8_t kMagicWall = 0x03;
constexpr std::uint8_t kOutBox = 0x04;
constexpr std::uint8_t kOpenOutBox = 0x05;
constexpr std::uint8_t kSteelExploding = 0x06;
constexpr std::uint8_t kSteel = 0x07;
constexpr std::uint8_t kFireflyLeft = 0x08;
constexpr std::uint8_t kFireflyUp = 0x09;
constexpr std::uint8_t kFireflyRight = 0x0A;
constexpr std::uint8_t kFireflyDown = 0x0B;
constexpr std::uint8_t kBoulder = 0x10;
constexpr std::uint8_t kDiamond = 0x14;
constexpr std::uint8_t kInBox = 0x25;
constexpr std::uint8_t kGrowingWall = 0x2A;
constexpr std::uint8_t kButterflyDown = 0x30;
constexpr std::uint8_t kButterflyLeft = 0x31;
constexpr std::uint8_t kButterflyUp = 0x32;
constexpr std::uint8_t kButterflyRight = 0x33;
constexpr std::uint8_t kRockford = 0x38;
constexpr std::uint8_t kAmoeba = 0x3A;
}  // namespace element

// A line's directions.
enum Direction : std::uint8_t {
    kUp,
    kUpRight,
    kRight,
    kDownRight,
    kDown,
    kDownLeft,
    kLeft,
    kUpLeft
};

// The objects of a definition, each at a cave row (stored as the row + 2).
using Objects = std::vector<std::uint8_t>;
void Point(Objects& o, std::uint8_t e, std::uint8_t x, std::uint8_t row) {
    o.insert(o.end(), {e, x, static_cast<std::uint8_t>(row + 2)});
}
void Line(Objects& o, std::uint8_t e, std::uint8_t x, std::uint8_t row, std::uint8_t length,
          Direction direction) {
    o.insert(o.end(), {static_cast<std::uint8_t>(0x40 | e), x, static_cast<std::uint8_t>(row + 2),
                       length, direction});
}
void FilledBox(Objects& o, std::uint8_t e, std::uint8_t x, std::uint8_t row, std::uint8_t width,
               std::uint8_t height, std::uint8_t fill) {
    o.insert(o.end(), {static_cast<std::uint8_t>(0x80 | e), x, static_cast<std::uint8_t>(row + 2),
                       width, height, fill});
}
void Box(Objects& o, std::uint8_t e, std::uint8_t x, std::uint8_t row, std::uint8_t width,
         std::uint8_t height) {
    o.insert(o.end(), {static_cast<std::uint8_t>(0xC0 | e), x, static_cast<std::uint8_t>(row + 2),
                       width, height});
}

// One cave's header values.
struct Header {
    std::uint8_t timer;  // amoeba and magic-wall time
    std::uint8_t diamondValue;
    std::uint8_t extraValue;
    std::array<std::uint8_t, 5> seeds;
    std::array<std::uint8_t, 5> needed;
    std::array<std::uint8_t, 5> time;
    std::array<std::uint8_t, 3> colours;
    std::array<std::uint8_t, 4> fill;
    std::array<std::uint8_t, 4> probability;
};

std::vector<std::uint8_t> Definition(std::uint8_t number, const Header& h, const Objects& objects) {
    std::vector<std::uint8_t> bytes = {number, h.timer, h.diamondValue, h.extraValue};
    bytes.insert(bytes.end(), h.seeds.begin(), h.seeds.end());
    bytes.insert(bytes.end(), h.needed.begin(), h.needed.end());
    bytes.insert(bytes.end(), h.time.begin(), h.time.end());
    bytes.insert(bytes.end(), h.colours.begin(), h.colours.end());
    bytes.insert(bytes.end(), {0, 0});
    bytes.insert(bytes.end(), h.fill.begin(), h.fill.end());
    bytes.insert(bytes.end(), h.probability.begin(), h.probability.end());
    bytes.insert(bytes.end(), objects.begin(), objects.end());
    bytes.push_back(0xFF);
    return bytes;
}

using namespace element;

// The live cave, cave C: the sample's cave as its definition builds it.
// Its colours are the sample's; Rockford hatches at column 3, row 5.
constexpr unsigned kLiveEntry = 2;
constexpr unsigned kLiveLevel = 2;
constexpr std::uint8_t kInBoxColumn = 3;
constexpr std::uint8_t kInBoxRow = 5;

Objects LiveCaveObjects() {
    Objects o;
    Line(o, kBrick, 3, 7, 15, kRight);
    Line(o, kBrick, 22, 14, 15, kRight);
    Line(o, kBrick, 12, 12, 8, kDown);
    Line(o, kBrick, 27, 2, 8, kDown);
    // A hoard of diamonds behind brick, a boulder in it.
    FilledBox(o, kBrick, 30, 3, 7, 5, kDiamond);
    Point(o, kBoulder, 33, 5);
    // Hollows with their creatures.
    FilledBox(o, kSpace, 4, 15, 6, 4, kSpace);
    Point(o, kFireflyLeft, 6, 16);
    FilledBox(o, kSpace, 17, 9, 6, 3, kSpace);
    Point(o, kButterflyDown, 19, 10);
    // Room by the in-box; an open out-box inside, a closed one in the border.
    FilledBox(o, kSpace, 1, 1, 4, 2, kSpace);
    Point(o, kInBox, kInBoxColumn, kInBoxRow);
    Point(o, kOpenOutBox, 34, 18);
    Point(o, kOutBox, 39, 16);
    return o;
}

// The 20 definitions in the pointer table's order: caves A to P, then
// intermissions 1 to 4. Each is this project's own design.
std::vector<std::vector<std::uint8_t>> CaveDefinitions() {
    std::vector<std::vector<std::uint8_t>> caves;
    const auto add = [&](const Header& header, const Objects& objects) {
        caves.push_back(Definition(static_cast<std::uint8_t>(caves.size()), header, objects));
    };
    Objects o;

    // A: open country, a wall across with a gap, the exit bottom right.
    Line(o, kBrick, 1, 10, 30, kRight);
    Line(o, kBrick, 34, 10, 5, kRight);
    Point(o, kInBox, 2, 2);
    Point(o, kOutBox, 37, 19);
    add({0,
         10,
         15,
         {1, 2, 3, 4, 5},
         {12, 14, 16, 18, 20},
         {150, 140, 130, 120, 110},
         {0x09, 0x0B, 0x04},
         {kBoulder, kDiamond, kSpace, 0},
         {50, 12, 6, 0}},
        o);

    // B: stairs of brick falling to the right, fireflies on each step.
    o.clear();
    for (std::uint8_t step = 0; step < 5; ++step) {
        const auto x = static_cast<std::uint8_t>(3 + 7 * step);
        const auto row = static_cast<std::uint8_t>(4 + 3 * step);
        Line(o, kBrick, x, row, 6, kRight);
        Point(o, kFireflyRight, static_cast<std::uint8_t>(x + 2),
              static_cast<std::uint8_t>(row - 1));
    }
    Point(o, kInBox, 2, 2);
    Point(o, kOutBox, 38, 20);
    add({0,
         15,
         20,
         {11, 22, 33, 44, 55},
         {10, 12, 14, 16, 18},
         {120, 110, 100, 90, 80},
         {0x08, 0x0C, 0x05},
         {kBoulder, kDiamond, 0, 0},
         {40, 10, 0, 0}},
        o);

    // C: the live cave.
    add({20,
         10,
         20,
         {0x5E, 0xED, 0x20, 0x24, 0x31},
         {15, 18, 20, 22, 25},
         {150, 150, 140, 130, 120},
         {8, 12, 3},
         {kSpace, kBoulder, kDiamond, 0},
         {48, 36, 10, 0}},
        LiveCaveObjects());

    // D: a maze of steel boxes, a magic wall under the boulders.
    o.clear();
    for (std::uint8_t i = 0; i < 4; ++i) {
        Box(o, kSteel, static_cast<std::uint8_t>(3 + 9 * i), 3, 7, 7);
        Box(o, kSteel, static_cast<std::uint8_t>(3 + 9 * i), 12, 7, 7);
        Point(o, kDiamond, static_cast<std::uint8_t>(6 + 9 * i), 6);
    }
    Line(o, kMagicWall, 1, 11, 38, kRight);
    Point(o, kInBox, 1, 1);
    Point(o, kOutBox, 38, 20);
    add({60,
         20,
         30,
         {7, 17, 27, 37, 47},
         {20, 22, 24, 26, 28},
         {160, 150, 140, 130, 120},
         {0x0E, 0x0B, 0x06},
         {kBoulder, kDiamond, 0, 0},
         {70, 8, 0, 0}},
        o);

    // E: amoeba in a brick pen, butterflies around it.
    o.clear();
    FilledBox(o, kBrick, 14, 7, 12, 8, kSpace);
    Point(o, kAmoeba, 19, 10);
    Point(o, kButterflyLeft, 8, 5);
    Point(o, kButterflyRight, 31, 5);
    Point(o, kButterflyUp, 8, 17);
    Point(o, kButterflyDown, 31, 17);
    Point(o, kInBox, 2, 20);
    Point(o, kOutBox, 39, 2);
    add({90,
         5,
         10,
         {3, 13, 23, 43, 53},
         {6, 7, 8, 9, 10},
         {150, 140, 130, 120, 110},
         {0x05, 0x0C, 0x02},
         {kBoulder, kSpace, 0, 0},
         {30, 20, 0, 0}},
        o);

    // F: diagonal brick ribs, diamonds under each.
    o.clear();
    for (std::uint8_t i = 0; i < 4; ++i) {
        const auto x = static_cast<std::uint8_t>(4 + 9 * i);
        Line(o, kBrick, x, 3, 12, kDownRight);
        Line(o, kDiamond, x, 5, 4, kDown);
    }
    Point(o, kInBox, 1, 20);
    Point(o, kOutBox, 0, 10);
    add({0,
         12,
         24,
         {61, 62, 63, 64, 65},
         {18, 20, 22, 24, 26},
         {130, 125, 120, 115, 110},
         {0x0A, 0x0F, 0x07},
         {kBoulder, kDiamond, kDirt, 0},
         {60, 15, 3, 0}},
        o);

    // G: a growing wall through the middle, fireflies in pockets.
    o.clear();
    Line(o, kGrowingWall, 8, 11, 24, kRight);
    for (std::uint8_t i = 0; i < 3; ++i) {
        const auto x = static_cast<std::uint8_t>(6 + 12 * i);
        FilledBox(o, kBrick, x, 3, 5, 4, kSpace);
        Point(o, kFireflyDown, static_cast<std::uint8_t>(x + 2), 4);
        FilledBox(o, kBrick, x, 15, 5, 4, kDiamond);
    }
    Point(o, kInBox, 20, 1);
    Point(o, kOutBox, 20, 21);
    add({40,
         25,
         40,
         {91, 92, 93, 94, 95},
         {15, 15, 16, 17, 18},
         {140, 130, 120, 110, 100},
         {0x0B, 0x0C, 0x03},
         {kBoulder, kSpace, 0, 0},
         {45, 10, 0, 0}},
        o);

    // H: boulder rain over a floor of exploding steel.
    o.clear();
    Line(o, kSteelExploding, 1, 17, 38, kRight);
    FilledBox(o, kBrick, 1, 18, 38, 3, kDiamond);
    Point(o, kInBox, 2, 2);
    Point(o, kOutBox, 37, 2);
    add({0,
         30,
         50,
         {101, 102, 103, 104, 105},
         {25, 28, 30, 32, 35},
         {200, 190, 180, 170, 160},
         {0x08, 0x09, 0x01},
         {kBoulder, kDiamond, 0, 0},
         {110, 20, 0, 0}},
        o);

    // I: two chambers joined by a tunnel, a magic wall in each.
    o.clear();
    FilledBox(o, kSteel, 3, 3, 15, 15, kDirt);
    FilledBox(o, kSteel, 22, 3, 15, 15, kDirt);
    Line(o, kSpace, 17, 10, 6, kRight);
    Line(o, kMagicWall, 5, 8, 11, kRight);
    Line(o, kMagicWall, 24, 12, 11, kRight);
    Point(o, kInBox, 9, 5);
    Point(o, kOutBox, 30, 15);
    add({70,
         15,
         25,
         {111, 112, 113, 114, 115},
         {14, 16, 18, 20, 22},
         {150, 140, 130, 120, 110},
         {0x0D, 0x0B, 0x05},
         {kBoulder, kDiamond, 0, 0},
         {60, 14, 0, 0}},
        o);

    // J: a cross of brick, butterflies in the quarters.
    o.clear();
    Line(o, kBrick, 20, 1, 20, kDown);
    Line(o, kBrick, 1, 11, 38, kRight);
    Point(o, kButterflyDown, 10, 5);
    Point(o, kButterflyLeft, 30, 5);
    Point(o, kButterflyUp, 10, 16);
    Point(o, kButterflyRight, 30, 16);
    Point(o, kInBox, 2, 2);
    Point(o, kOutBox, 39, 19);
    add({0,
         8,
         16,
         {121, 122, 123, 124, 125},
         {20, 22, 24, 26, 28},
         {120, 110, 100, 90, 80},
         {0x04, 0x0E, 0x06},
         {kBoulder, kSpace, kDiamond, 0},
         {40, 16, 8, 0}},
        o);

    // K: the amoeba's field, walled with steel.
    o.clear();
    Box(o, kSteel, 5, 4, 30, 14);
    Line(o, kSpace, 5, 10, 1, kRight);
    Point(o, kAmoeba, 20, 10);
    Point(o, kInBox, 2, 20);
    Point(o, kOutBox, 38, 1);
    add({120,
         10,
         20,
         {131, 132, 133, 134, 135},
         {30, 35, 40, 45, 50},
         {180, 170, 160, 150, 140},
         {0x07, 0x0C, 0x05},
         {kDiamond, kSpace, 0, 0},
         {20, 8, 0, 0}},
        o);

    // L: rows of boulders on brick shelves.
    o.clear();
    for (std::uint8_t row = 4; row < 20; row = static_cast<std::uint8_t>(row + 4)) {
        Line(o, kBrick, 2, row, 36, kRight);
        Line(o, kBoulder, 2, static_cast<std::uint8_t>(row - 1), 36, kRight);
        Point(o, kSpace, static_cast<std::uint8_t>(row % 8 == 0 ? 37 : 2), row);
    }
    Point(o, kInBox, 1, 1);
    Point(o, kOutBox, 38, 21);
    add({0,
         20,
         30,
         {141, 142, 143, 144, 145},
         {10, 12, 14, 16, 18},
         {150, 140, 130, 120, 110},
         {0x09, 0x0F, 0x03},
         {kDiamond, 0, 0, 0},
         {25, 0, 0, 0}},
        o);

    // M: a spiral of brick, the diamonds at its heart.
    o.clear();
    Box(o, kBrick, 3, 2, 34, 18);
    Box(o, kBrick, 7, 5, 26, 12);
    Box(o, kBrick, 11, 8, 18, 6);
    Line(o, kSpace, 3, 10, 1, kRight);
    Line(o, kSpace, 36, 10, 1, kRight);
    Line(o, kSpace, 7, 10, 1, kRight);
    FilledBox(o, kDiamond, 14, 10, 12, 2, kDiamond);
    Point(o, kInBox, 1, 20);
    Point(o, kOutBox, 20, 0);
    add({0,
         10,
         20,
         {151, 152, 153, 154, 155},
         {20, 21, 22, 23, 24},
         {160, 150, 140, 130, 120},
         {0x0A, 0x0C, 0x04},
         {kBoulder, 0, 0, 0},
         {30, 0, 0, 0}},
        o);

    // N: firefly corridors between steel.
    o.clear();
    for (std::uint8_t row = 4; row < 20; row = static_cast<std::uint8_t>(row + 5)) {
        Line(o, kSteel, 1, row, 34, kRight);
        Line(o, kSpace, 4, static_cast<std::uint8_t>(row + 1), 30, kRight);
        Point(o, kFireflyLeft, 20, static_cast<std::uint8_t>(row + 1));
    }
    Point(o, kInBox, 2, 2);
    Point(o, kOutBox, 2, 21);
    add({0,
         15,
         30,
         {161, 162, 163, 164, 165},
         {16, 18, 20, 22, 24},
         {140, 130, 120, 110, 100},
         {0x0E, 0x0F, 0x06},
         {kBoulder, kDiamond, 0, 0},
         {50, 14, 0, 0}},
        o);

    // O: magic walls in a ring round a boulder pile.
    o.clear();
    Box(o, kMagicWall, 12, 6, 16, 10);
    FilledBox(o, kBoulder, 16, 8, 8, 6, kBoulder);
    Point(o, kInBox, 2, 2);
    Point(o, kOutBox, 39, 11);
    add({150,
         5,
         10,
         {171, 172, 173, 174, 175},
         {25, 30, 35, 40, 45},
         {170, 160, 150, 140, 130},
         {0x0B, 0x0E, 0x07},
         {kBoulder, kSpace, 0, 0},
         {20, 12, 0, 0}},
        o);

    // P: everything at once: a growing wall, amoeba, butterflies, steel.
    o.clear();
    Line(o, kGrowingWall, 5, 6, 30, kRight);
    Line(o, kGrowingWall, 5, 15, 30, kRight);
    Point(o, kAmoeba, 20, 11);
    FilledBox(o, kSteel, 2, 9, 6, 5, kDiamond);
    FilledBox(o, kSteel, 32, 9, 6, 5, kDiamond);
    Point(o, kButterflyDown, 15, 3);
    Point(o, kFireflyUp, 25, 18);
    Point(o, kInBox, 20, 2);
    Point(o, kOutBox, 20, 21);
    add({100,
         30,
         60,
         {181, 182, 183, 184, 185},
         {35, 40, 45, 50, 55},
         {200, 190, 180, 170, 160},
         {0x0D, 0x0A, 0x01},
         {kBoulder, kDiamond, kSpace, 0},
         {60, 20, 10, 0}},
        o);

    // Intermissions, in their 20 x 12 corner.
    // 1: a diamond drop.
    o.clear();
    Line(o, kSteel, 19, 0, 12, kDown);
    Line(o, kSteel, 0, 11, 20, kRight);
    Line(o, kDiamond, 3, 2, 14, kRight);
    Line(o, kBrick, 3, 3, 14, kRight);
    Point(o, kInBox, 2, 9);
    Point(o, kOutBox, 19, 9);
    add({0,
         20,
         0,
         {191, 192, 193, 194, 195},
         {10, 10, 10, 10, 10},
         {15, 15, 15, 15, 15},
         {0x0A, 0x0E, 0x03},
         {kBoulder, 0, 0, 0},
         {40, 0, 0, 0}},
        o);
    // 2: the butterfly pen.
    o.clear();
    Line(o, kSteel, 19, 0, 12, kDown);
    Line(o, kSteel, 0, 11, 20, kRight);
    FilledBox(o, kBrick, 6, 3, 8, 5, kSpace);
    Point(o, kButterflyDown, 9, 5);
    Point(o, kInBox, 2, 2);
    Point(o, kOutBox, 17, 10);
    add({0,
         30,
         0,
         {201, 202, 203, 204, 205},
         {8, 9, 10, 11, 12},
         {20, 20, 20, 20, 20},
         {0x05, 0x0C, 0x07},
         {kBoulder, kSpace, 0, 0},
         {30, 20, 0, 0}},
        o);
    // 3: amoeba in the corner.
    o.clear();
    Line(o, kSteel, 19, 0, 12, kDown);
    Line(o, kSteel, 0, 11, 20, kRight);
    Point(o, kAmoeba, 15, 8);
    Point(o, kInBox, 2, 2);
    Point(o, kOutBox, 0, 6);
    add({30,
         10,
         0,
         {211, 212, 213, 214, 215},
         {12, 14, 16, 18, 20},
         {30, 30, 30, 30, 30},
         {0x0E, 0x0B, 0x05},
         {kSpace, kDiamond, 0, 0},
         {60, 20, 0, 0}},
        o);
    // 4: a magic wall over the boulders.
    o.clear();
    Line(o, kSteel, 19, 0, 12, kDown);
    Line(o, kSteel, 0, 11, 20, kRight);
    Line(o, kMagicWall, 2, 5, 16, kRight);
    Line(o, kBoulder, 2, 4, 16, kRight);
    Point(o, kInBox, 2, 9);
    Point(o, kOutBox, 17, 2);
    add({20,
         10,
         0,
         {221, 222, 223, 224, 225},
         {15, 15, 15, 15, 15},
         {25, 25, 25, 25, 25},
         {0x08, 0x0F, 0x04},
         {kDirt, 0, 0, 0},
         {0, 0, 0, 0}},
        o);
    return caves;
}

// Writes the table: the check bytes, the pointers and the definitions one
// after another from $582E, past the check bytes where they would cover them.
void PutCaveTable(std::vector<std::uint8_t>& dump) {
    const std::uint8_t check[] = {0x44, 0x44, 0x48, 0x48};
    for (std::size_t i = 0; i < sizeof check; ++i) {
        dump[kCheckBytesAddr + i] = check[i];
    }
    std::size_t address = kPointerBase;
    const std::vector<std::vector<std::uint8_t>> caves = CaveDefinitions();
    for (std::size_t entry = 0; entry < caves.size(); ++entry) {
        const std::vector<std::uint8_t>& bytes = caves[entry];
        if (address < kCheckBytesAddr + sizeof check && address + bytes.size() > kCheckBytesAddr) {
            address = kCheckBytesAddr + sizeof check;
        }
        const std::size_t word = address - kPointerBase;
        dump[kPointersAddr + 2 * entry] = static_cast<std::uint8_t>(word & 0xFF);
        dump[kPointersAddr + 2 * entry + 1] = static_cast<std::uint8_t>(word >> 8);
        for (std::size_t i = 0; i < bytes.size(); ++i) {
            dump[address + i] = bytes[i];
        }
        address += bytes.size();
    }
}

using Lattice = CaveMap;

// The live cave a few moves in: its start map as the game builds it from
// the table in the dump, then Rockford hatched at the in-box and gone three
// tiles up, digging, the firefly one tile left and the butterfly one down.
bool MakeLattice(const std::vector<std::uint8_t>& dump, Lattice& cave) {
    C64Memory memory;
    memory.bytes = dump.data();
    memory.end = dump.size();
    const CaveTable table = ReadCaveTable(memory);
    const CaveDefinition* live = nullptr;
    for (const CaveDefinition& definition : table.caves) {
        live = definition.entry == kLiveEntry ? &definition : live;
    }
    if (!table.found || table.caves.size() != 20 || !table.notes.empty() || live == nullptr) {
        std::cout << "make_sample: the cave table does not read back whole" << std::endl;
        return false;
    }
    cave = BuildCaveMap(*live, kLiveLevel);
    const auto at = [&](std::size_t column, std::size_t row) -> std::uint8_t& {
        return cave[row * kLatticeCols + column];
    };
    for (std::size_t row = kInBoxRow; row > 2; --row) {
        at(kInBoxColumn, row) = element::kSpace;
    }
    at(kInBoxColumn, 2) = element::kRockford;
    at(6, 16) = element::kSpace;
    at(5, 16) = element::kFireflyLeft;
    at(19, 10) = element::kSpace;
    at(19, 11) = element::kButterflyDown;
    return true;
}

// The drawing of each code the live cave holds.
bool TileOfCode(std::uint8_t code, std::uint8_t& tile) {
    for (std::size_t t = 0; t < kTileCount; ++t) {
        if (kElementCode[t] == code) {
            tile = static_cast<std::uint8_t>(t);
            return true;
        }
    }
    return false;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::cout << "usage: make_sample <output file>" << std::endl;
        return 1;
    }

    std::vector<std::uint8_t> dump(kDumpSize, 0);

    for (std::size_t i = 0; i < kColourSize; ++i) {
        dump[kColourAddr + i] = kColours[i];
    }
    for (std::size_t t = 0; t < kTileCount; ++t) {
        PutTileChars(dump, t, kTileArt[t]);
    }

    PutCaveTable(dump);
    Lattice cave{};
    if (!MakeLattice(dump, cave)) {
        return 1;
    }
    for (std::size_t r = 0; r < kLatticeRows; ++r) {
        for (std::size_t c = 0; c < kLatticeCols; ++c) {
            const std::uint8_t code = cave[kLatticeCols * r + c];
            std::uint8_t drawing = 0;
            if (!TileOfCode(code, drawing)) {
                std::cout << "make_sample: the live cave holds a code without a drawing"
                          << std::endl;
                return 1;
            }
            dump[kLatticeAddr + kLatticeCols * r + c] = code;
            // The expanded cave shows a closed out-box with steel-wall characters.
            const std::uint8_t shown =
                drawing == tile::kHiddenExit ? std::uint8_t{tile::kSteel} : drawing;
            for (std::size_t q = 0; q < 4; ++q) {
                const std::size_t cellRow = 2 * r + q / 2;
                const std::size_t cellCol = 2 * c + q % 2;
                dump[kCaveAddr + kCaveCols * cellRow + cellCol] =
                    static_cast<std::uint8_t>(4 * shown + q);
            }
        }
    }

    std::ofstream out(argv[1], std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(dump.data()),
              static_cast<std::streamsize>(dump.size()));
    out.close();
    if (!out) {
        std::cout << "make_sample: cannot write " << argv[1] << std::endl;
        return 1;
    }
    return 0;
}
