// The cave file of the whole game: read back with the tests' own reader,
// every cave and level gives the map built from the table; its values are
// those the cave editor's own file of the fixture gives; one cave's file is
// checked whole.

#include <gtest/gtest.h>

#include <sstream>

#include "BdcffGameReader.h"
#include "CaveTable.h"
#include "GameFile.h"
#include "GameFixtures.h"
#include "MadeCaveTable.h"

namespace {

// Every level of every cave the file holds against the table's maps.
void ExpectSameMaps(const CaveTable& table, const ReadGame& game) {
    ASSERT_TRUE(game.error.empty()) << game.error;
    ASSERT_EQ(game.caves.size(), table.caves.size());
    for (std::size_t i = 0; i < table.caves.size(); ++i) {
        const CaveDefinition& cave = table.caves[i];
        EXPECT_EQ(game.caves[i].keys.at("Name"), cave.name);
        for (unsigned level = 1; level <= kLevelCount; ++level) {
            EXPECT_EQ(FixtureText(game.caves[i].maps[level - 1]),
                      FixtureText(BuildCaveMap(cave, level)))
                << cave.name << ", level " << level;
        }
    }
}

// The reader itself, on the editor's own file: the editor's maps.
TEST(GameFile, TheTestsReaderBuildsTheEditorsMapsFromItsFile) {
    const ReadGame game = ReadBdcffGame(FixtureGameFile());
    ASSERT_TRUE(game.error.empty()) << game.error;
    ASSERT_EQ(game.caves.size(), kCaveCount);
    for (const ReadCave& cave : game.caves) {
        for (unsigned level = 1; level <= kLevelCount; ++level) {
            EXPECT_EQ(FixtureText(cave.maps[level - 1]), FixtureMap(cave.keys.at("Name"), level))
                << cave.keys.at("Name") << ", level " << level;
        }
    }
}

TEST(GameFile, BuildsEveryMapOfTheFixture) {
    const CaveTable table = ReadCaveTable(MemoryOf(FixtureImage()));
    const ReadGame game = ReadBdcffGame(MakeGameFile(table, "bd1-caves"));
    ExpectSameMaps(table, game);
    EXPECT_EQ(game.name, "bd1-caves");
    EXPECT_EQ(game.levels, "5");
}

// The values the editor read from the same image, cave by cave.
TEST(GameFile, GivesTheValuesOfTheEditorsFile) {
    const CaveTable table = ReadCaveTable(MemoryOf(FixtureImage()));
    const ReadGame ours = ReadBdcffGame(MakeGameFile(table, "bd1-caves"));
    const ReadGame editors = ReadBdcffGame(FixtureGameFile());
    ASSERT_TRUE(ours.error.empty()) << ours.error;
    ASSERT_EQ(ours.caves.size(), editors.caves.size());
    for (std::size_t i = 0; i < ours.caves.size(); ++i) {
        const auto& mine = ours.caves[i].keys;
        const auto& theirs = editors.caves[i].keys;
        const std::string& name = theirs.at("Name");
        for (const char* key :
             {"Name", "Intermission", "Size", "DiamondsRequired", "CaveTime", "DiamondValue",
              "RandSeed", "RandomFill", "AmoebaTime", "MagicWallTime", "BorderProperties.lineshift",
              "BorderProperties.objectwraparound"}) {
            ASSERT_TRUE(mine.count(key) == 1) << name << ": no " << key;
            EXPECT_EQ(mine.at(key), theirs.at(key)) << name << ": " << key;
        }
        EXPECT_EQ(mine.count("Selectable") == 1, theirs.count("Selectable") == 1) << name;
        if (theirs.count("Selectable") == 1) {
            EXPECT_EQ(mine.at("Selectable"), theirs.at("Selectable")) << name;
        }
        // The editor writes border, background, the three colours and two
        // more; the file has the three.
        std::istringstream colours(theirs.at("Colors"));
        std::string border, background, c1, c2, c3;
        colours >> border >> background >> c1 >> c2 >> c3;
        EXPECT_EQ(mine.at("Colors"), c1 + " " + c2 + " " + c3) << name;
    }
}

// The odd bytes the game's caves never hold are written as the cells they
// paint: a direction of 8 or above as the line it draws, a rectangle of
// width or height 0 with its corners in order, a line that draws nothing
// not at all; coordinates past the edges stay past them.
TEST(GameFile, WritesOddBytesAsTheCellsTheyPaint) {
    std::array<std::vector<std::uint8_t>, kCaveCount> definitions;
    std::array<std::uint8_t, kHeaderSize> header = PlainHeader(0x5A);
    header[24] = 0x10;
    header[28] = 40;
    header[27] = 0x2C;  // probability 0: never painted
    definitions[0] = DefinitionBytes(header, {
                                                 0x42, 10, 20, 4,   8,         // direction 8
                                                 0x42, 12, 20, 3,   13,        // drawn as up
                                                 0x42, 5,  5,  0,   2,         // nothing
                                                 0x42, 5,  5,  130, 2,         // nothing
                                                 0xC3, 0,  9,  0,   3,         // width 0 at 0
                                                 0x94, 30, 15, 5,   0,  0x02,  // height 0
                                                 0x4A, 38, 1,  30,  3,         // off the map
                                                 0x55, 3,  22, 60,  6,         // left, wrapping
                                             });
    const std::vector<std::uint8_t> image = MadeTableImage(definitions);
    const CaveTable table = ReadCaveTable(MemoryOf(image));
    ASSERT_EQ(table.caves.size(), kCaveCount);
    const std::string file = MakeGameFile(table, "odd");
    ExpectSameMaps(table, ReadBdcffGame(file));
    const std::string objects =
        "[objects]\n"
        "Line=10 18 10 12 WALL\n"
        "Line=12 18 12 16 WALL\n"
        "Rectangle=-1 7 0 9 MAGICWALL\n"
        "FillRect=30 12 34 13 DIAMOND WALL\n"
        "Line=38 -1 67 28 FIREFLYr\n"
        "Line=3 20 -56 20 DIAMOND\n"
        "[/objects]\n";
    EXPECT_NE(file.find(objects), std::string::npos) << file;
    EXPECT_NE(file.find("RandomFill=BOULDER 40 SPACE 0 SPACE 0 DIRT 0\n"), std::string::npos)
        << file;
}

// One cave, picked by its play index, as the whole file it makes.
TEST(GameFile, WritesOneCaveWhole) {
    std::array<std::vector<std::uint8_t>, kCaveCount> definitions;
    const std::array<std::uint8_t, kHeaderSize> header = {
        3,  0,  5,  9,    10,   20,   30, 40, 50,   12,   0,    112,  13, 14, 150, 0,
        70, 80, 90, 0x12, 0x0B, 0x0D, 0,  0,  0x10, 0x14, 0x0A, 0x30, 60, 10, 3,   2};
    definitions[16] = DefinitionBytes(
        header, {0x25, 3, 4, 0x47, 1, 3, 5, 2, 0x84, 2, 5, 4, 3, 0x00, 0xC3, 7, 8, 2, 2});
    const std::vector<std::uint8_t> image = MadeTableImage(definitions);
    const CaveTable table = ReadCaveTable(MemoryOf(image));
    const int intermission1 = PlayIndexOfCaveKey("I1");
    EXPECT_EQ(MakeGameFile(table, "two\nlines", intermission1),
              "[BDCFF]\nVersion=0.5\n[game]\nName=two_lines\nLevels=5\n"
              "[cave]\nName=Intermission 1\nSize=40 22 0 0 19 11\nEngine=BD1\n"
              "Intermission=true\nSelectable=false\n"
              "Colors=Red Gray1 Green\n"
              "DiamondsRequired=12 100 12 13 14\nCaveTime=150 999 70 80 90\n"
              "DiamondValue=5 9\nAmoebaTime=999 999 999 999 999\nMagicWallTime=0 0 0 0 0\n"
              "RandSeed=10 20 30 40 50\n"
              "RandomFill=BOULDER 60 DIAMOND 10 FIREFLYr 3 BUTTERFLYd 2\n"
              "BorderProperties.objectwraparound=true\nBorderProperties.lineshift=true\n"
              "[objects]\nPoint=3 2 INBOX\nLine=1 1 5 1 STEELWALL\n"
              "FillRect=2 3 5 5 OUTBOX SPACE\nRectangle=7 6 8 7 MAGICWALL\n"
              "[/objects]\n[/cave]\n[/game]\n[/BDCFF]\n");
    // Cave A is the first and the one a player starts at.
    const std::string caveA = MakeGameFile(table, "g", 0);
    EXPECT_NE(caveA.find("[cave]\nName=Cave A\nSize=40 22 0 0 39 21\nEngine=BD1\n"
                         "Intermission=false\nColors="),
              std::string::npos)
        << caveA;
    EXPECT_EQ(ReadBdcffGame(caveA).caves.size(), 1U);
}

TEST(GameFile, LeavesOutTheCavesTheTableLeftOut) {
    std::array<std::vector<std::uint8_t>, kCaveCount> definitions;
    definitions[2] = DefinitionBytes(PlainHeader(), {0x0F, 0, 0, 0, 0, 0, 0});
    const std::vector<std::uint8_t> image = MadeTableImage(definitions);
    const CaveTable table = ReadCaveTable(MemoryOf(image));
    const std::string file = MakeGameFile(table, "g");
    EXPECT_EQ(file.find("Name=Cave C\n"), std::string::npos);
    const ReadGame game = ReadBdcffGame(file);
    EXPECT_EQ(game.caves.size(), kCaveCount - 1);
    ExpectSameMaps(table, game);
    // A selection of the cave left out holds no cave.
    EXPECT_TRUE(ReadBdcffGame(MakeGameFile(table, "g", 2)).caves.empty());
}

}  // namespace
