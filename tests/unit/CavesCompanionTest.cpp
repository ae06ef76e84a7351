// quorvex-caves' own pieces: its command line, the tiles learned from the
// live cave, and the naming of the live cave after the table's caves.

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "CaveMap.h"
#include "CavesOptions.h"
#include "LearnedTiles.h"
#include "outputs/LiveCaveName.h"

namespace {

// --- the command line ---------------------------------------------------------

struct OptionsCase {
    std::vector<const char*> args;  // after the program's name
    std::vector<std::string> switches;
    std::vector<std::string> names;
    unsigned level;
    int cave;
    CavesFormat format;
    const char* refusal;  // "" when none
};

// clang-format off
const OptionsCase kOptionsCases[] = {
    {{"d.bin", "game.bd"}, {}, {"d.bin", "game.bd"}, 0, -1, CavesFormat::none, ""},
    // quorvex's switches and the options mix before the names.
    {{"/b:1000", "--level", "3", "-o:2", "--cave=g", "d.bin", "s.png"},
     {"/b:1000", "-o:2"}, {"d.bin", "s.png"}, 3, 7, CavesFormat::none, ""},
    {{"--cave", "I3", "--format=json", "d.bin", "-"},
     {}, {"d.bin", "-"}, 0, 14, CavesFormat::json, ""},
    // The first name ends the options: what follows is a name, whatever it is.
    {{"d.bin", "--level", "2"}, {}, {"d.bin", "--level", "2"}, 0, -1, CavesFormat::none, ""},
    {{"--", "-x.bin", "out.txt"}, {}, {"-x.bin", "out.txt"}, 0, -1, CavesFormat::none, ""},
    {{"--level", "0", "d.bin", "x.txt"}, {}, {}, 0, -1, CavesFormat::none,
     "--level takes a level from 1 to 5"},
    {{"--level", "12", "d.bin", "x.txt"}, {}, {}, 0, -1, CavesFormat::none,
     "--level takes a level from 1 to 5"},
    {{"--cave", "I5", "d.bin", "x.txt"}, {}, {}, 0, -1, CavesFormat::none,
     "--cave takes a cave's name: A to P, or I1 to I4"},
    {{"--format", "bmp", "d.bin", "-"}, {}, {}, 0, -1, CavesFormat::none,
     "--format takes txt, json, bd or png"},
    {{"--levels=2", "d.bin", "x.txt"}, {}, {}, 0, -1, CavesFormat::none,
     "Unknown option '--levels=2'"},
};
// clang-format on

TEST(CavesOptions, SwitchesOptionsAndNames) {
    for (const OptionsCase& test : kOptionsCases) {
        std::vector<const char*> argv{"quorvex-caves"};
        argv.insert(argv.end(), test.args.begin(), test.args.end());
        const CavesOptions options =
            ReadCavesOptions(static_cast<std::int32_t>(argv.size()), argv.data());
        SCOPED_TRACE(testing::Message() << "first argument " << test.args.front());
        EXPECT_EQ(options.refusal, test.refusal);
        if (!options.refusal.empty()) {
            continue;
        }
        EXPECT_EQ(std::vector<std::string>(options.switchArgs.begin(), options.switchArgs.end()),
                  test.switches);
        EXPECT_EQ(std::vector<std::string>(options.names.begin(), options.names.end()), test.names);
        EXPECT_EQ(options.level, test.level);
        EXPECT_EQ(options.cave, test.cave);
        EXPECT_EQ(options.format, test.format);
    }
}

TEST(CavesOptions, TheOutputsNameChoosesTheFormat) {
    const std::pair<const char*, CavesFormat> cases[] = {
        {"game.bd", CavesFormat::game},      {"CAVES.TXT", CavesFormat::text},
        {"x/caves.json", CavesFormat::json}, {"sheet.Png", CavesFormat::sheet},
        {"cave.bmp", CavesFormat::none},     {"game.bdcff", CavesFormat::none},
        {"bd", CavesFormat::none},           {"", CavesFormat::none},
    };
    for (const auto& [name, format] : cases) {
        EXPECT_EQ(CavesFormatOf(name), format) << name;
    }
}

// --- the learned tiles --------------------------------------------------------

// A live cave of dirt in a steel border whose tiles all show the characters
// of their element's look; a test gives some tiles other looks.
struct MadeLive {
    std::vector<std::uint8_t> lattice = std::vector<std::uint8_t>(880, 0x01);
    std::vector<std::uint8_t> cave = std::vector<std::uint8_t>(3520, 0);
    std::vector<std::uint8_t> charSet = std::vector<std::uint8_t>(2048, 0);

    MadeLive() {
        for (unsigned tile = 0; tile < 880; ++tile) {
            const unsigned column = tile % 40;
            const unsigned row = tile / 40;
            const bool border = row == 0 || row == 21 || column == 0 || column == 39;
            Put(column, row, border ? 0x07 : 0x01, border ? 0x70 : 0x10);
        }
        for (unsigned i = 0; i < 2048; ++i) {
            charSet[i] = static_cast<std::uint8_t>(i * 7 + 3);
        }
    }

    // The tile's element and its look: characters first to first + 3.
    void Put(unsigned column, unsigned row, std::uint8_t code, std::uint8_t first) {
        lattice[row * 40 + column] = code;
        std::uint8_t* top = &cave[2 * row * 80 + 2 * column];
        top[0] = first;
        top[1] = static_cast<std::uint8_t>(first + 1);
        top[80] = static_cast<std::uint8_t>(first + 2);
        top[81] = static_cast<std::uint8_t>(first + 3);
    }

    LearnedTiles Learn() const { return LearnTiles({lattice.data(), cave.data(), charSet.data()}); }
};

std::vector<std::uint8_t> CharsOf(const LearnedTiles& tiles, unsigned group) {
    return std::vector<std::uint8_t>(tiles.chars[group], tiles.chars[group] + 4);
}

// The group of the table's element named.
unsigned GroupNamed(const char* name) {
    for (unsigned group = 0; group < kTileGroups; ++group) {
        if (std::strcmp(kTileGroupTable[group].name, name) == 0) {
            return group;
        }
    }
    ADD_FAILURE() << "no group " << name;
    return 0;
}

TEST(LearnedTiles, MostTilesWinAndATieGoesToTheFirstInReadingOrder) {
    MadeLive live;
    // Boulders: look $80 on two tiles, look $90 on three, met second.
    live.Put(5, 3, 0x10, 0x80);
    live.Put(6, 3, 0x11, 0x90);  // scanned: the same element
    live.Put(7, 3, 0x10, 0x90);
    live.Put(2, 9, 0x10, 0x80);
    live.Put(3, 9, 0x10, 0x90);
    // Diamonds: two looks on two tiles each; $A4 is met first (row 2).
    live.Put(30, 4, 0x14, 0xA0);
    live.Put(20, 2, 0x14, 0xA4);
    live.Put(21, 2, 0x15, 0xA0);
    live.Put(4, 8, 0x14, 0xA4);
    // Fireflies of every facing are one element.
    live.Put(10, 10, 0x08, 0xB0);
    live.Put(11, 10, 0x0B, 0xB0);
    live.Put(12, 10, 0x0D, 0xB4);
    const LearnedTiles tiles = live.Learn();

    EXPECT_EQ(CharsOf(tiles, GroupNamed("boulder")),
              (std::vector<std::uint8_t>{0x90, 0x91, 0x92, 0x93}));
    EXPECT_EQ(CharsOf(tiles, GroupNamed("diamond")),
              (std::vector<std::uint8_t>{0xA4, 0xA5, 0xA6, 0xA7}));
    EXPECT_EQ(CharsOf(tiles, GroupNamed("firefly")),
              (std::vector<std::uint8_t>{0xB0, 0xB1, 0xB2, 0xB3}));
    EXPECT_EQ(CharsOf(tiles, GroupNamed("steel wall")),
              (std::vector<std::uint8_t>{0x70, 0x71, 0x72, 0x73}));
    EXPECT_EQ(std::memcmp(tiles.charSet, live.charSet.data(), 2048), 0);
}

TEST(LearnedTiles, WhatTheLiveCaveDoesNotHoldIsNotLearned) {
    MadeLive live;
    live.Put(5, 5, 0x12, 0x80);  // a falling boulder: not a lying one
    live.Put(6, 5, 0x18, 0x84);  // a code the game does not use: no element
    const LearnedTiles tiles = live.Learn();
    EXPECT_TRUE(tiles.learned[GroupNamed("falling boulder")]);
    EXPECT_FALSE(tiles.learned[GroupNamed("boulder")]);
    for (const char* held : {"dirt", "steel wall"}) {
        EXPECT_TRUE(tiles.learned[GroupNamed(held)]) << held;
    }
    EXPECT_EQ(tiles.UnlearnedList(),
              "space (blank), brick wall (w), magic wall (M), closed out-box (X), open out-box "
              "(%), steel wall that explodes (E), firefly (Q), boulder (r), diamond (d), falling "
              "diamond (D), explosion to space (*), explosion to a diamond (+), in-box (P), "
              "Rockford appearing (&), growing wall (x), butterfly (B), Rockford (@), amoeba (a)");
}

// --- the live cave named ------------------------------------------------------

// A cave of the table: dirt in steel (no random fill), with a filled
// rectangle of boulders painted over it when boulders is not 0 cells wide.
CaveDefinition MadeCave(unsigned playIndex, const char* name, std::uint8_t boulderWidth) {
    CaveDefinition cave;
    cave.playIndex = playIndex;
    cave.name = name;
    for (unsigned level = 0; level < kLevelCount; ++level) {
        cave.seeds[level] = static_cast<std::uint8_t>(level + 1);
        cave.diamondsNeeded[level] = 10 + level;
        cave.time[level] = 100 + level;
    }
    if (boulderWidth != 0) {
        CaveObject boulders;
        boulders.kind = ObjectKind::filledRectangle;
        boulders.element = 0x10;
        boulders.fill = 0x10;
        boulders.x = 2;
        boulders.y = 2 + 2;  // the stored row: row 2
        boulders.width = boulderWidth;
        boulders.height = 10;  // boulderWidth x 10 cells
        cave.objects.push_back(boulders);
    }
    return cave;
}

CaveTable TableOf(std::vector<CaveDefinition> caves) {
    CaveTable table;
    table.found = true;
    table.caves = std::move(caves);
    return table;
}

// Cave A's start map with `changed` tiles made amoeba, from the bottom rows
// up (below Cave B's boulders), and `boulders` more made boulders in the
// cells of B's rectangle.
std::vector<std::uint8_t> ChangedMap(const CaveDefinition& cave, unsigned changed,
                                     unsigned boulders) {
    const CaveMap start = BuildCaveMap(cave, 1);
    std::vector<std::uint8_t> lattice(start.begin(), start.end());
    for (unsigned tile = 879; changed > 0; --tile, --changed) {
        lattice[tile] = 0x3A;
    }
    for (unsigned i = 0; i < boulders; ++i) {
        lattice[2 * 40 + 2 + i] = 0x10;
    }
    return lattice;
}

struct NamingCase {
    const char* what;
    unsigned changed;   // tiles of A made amoeba
    unsigned boulders;  // tiles of A made as B
    bool named;
    const char* line;
};

// Cave B differs from Cave A in its 100 boulders: A's tiles as at its start
// are 880 - changed - boulders, B's 780 - changed + boulders.
const NamingCase kNamingCases[] = {
    {"all as at the start", 0, 0, true,
     "Cave A, level 1 (880 of 880 tiles as at its start; "
     "levels 1, 2, 3, 4 and 5 build the same map)"},
    {"704 tiles, the least that names", 176, 0, true,
     "Cave A, level 1 (704 of 880 tiles as at its start; levels 1, 2, 3, 4 and 5 build the "
     "same map)"},
    {"703 tiles", 177, 0, false,
     "not named (no clear match: Cave A, level 1 has 703 of 880 tiles as at its start, Cave B "
     "603)"},
    {"88 more than the other cave, the least that names", 0, 6, true,
     "Cave A, level 1 (874 of 880 tiles as at its start; levels 1, 2, 3, 4 and 5 build the "
     "same map)"},
    {"86 more", 0, 7, false,
     "not named (no clear match: Cave A, level 1 has 873 of 880 tiles as at its start, Cave B "
     "787)"},
};

TEST(LiveCaveName, AClearMatchNeeds704TilesAnd88MoreThanAnyOtherCave) {
    const CaveTable table = TableOf({MadeCave(0, "Cave A", 0), MadeCave(1, "Cave B", 10)});
    for (const NamingCase& test : kNamingCases) {
        SCOPED_TRACE(test.what);
        const std::vector<std::uint8_t> lattice =
            ChangedMap(table.caves[0], test.changed, test.boulders);
        const LiveCaveName naming = NameLiveCave(table, lattice.data());
        EXPECT_EQ(naming.named, test.named);
        EXPECT_EQ(naming.Line(), test.line);
        EXPECT_EQ(naming.diamondsNeeded, 10u);
        EXPECT_EQ(naming.time, 100u);
    }
}

TEST(LiveCaveName, ScannedCodesAreTheirElementsAndRockfordIsNoInBox) {
    const CaveTable table = TableOf({MadeCave(0, "Cave A", 10)});
    const CaveMap start = BuildCaveMap(table.caves[0], 1);
    std::vector<std::uint8_t> lattice(start.begin(), start.end());
    lattice[2 * 40 + 2] = 0x11;   // the boulder marked as moved in this frame
    lattice[15 * 40 + 5] = 0x38;  // Rockford where dirt was
    const LiveCaveName naming = NameLiveCave(table, lattice.data());
    EXPECT_EQ(naming.tilesAsAtStart, 879u);
    EXPECT_TRUE(naming.named);
}

TEST(LiveCaveName, NoTableNamesNothingAndSaysWhy) {
    CaveTable table;
    table.reason = "No cave table: the dump does not hold the table's check bytes at $5f3a";
    const std::vector<std::uint8_t> lattice(880, 0x01);
    const LiveCaveName naming = NameLiveCave(table, lattice.data());
    EXPECT_FALSE(naming.named);
    EXPECT_EQ(naming.Line(),
              "not named (No cave table: the dump does not hold the table's check bytes at $5f3a)");
}

}  // namespace
