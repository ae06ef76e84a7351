// The cave file checked against what a reader of the format accepts: its
// sections in order, the map of 22 rows of 40, the names, the map codes in
// the game and never in the cave; what the tiles of a moment become; the
// refusal of a code the game does not use.

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "CaveFactsMaker.h"
#include "outputs/BdcffFile.h"

namespace {

std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) {
        lines.push_back(line);
    }
    return lines;
}

std::size_t IndexOf(const std::vector<std::string>& lines, const std::string& line) {
    for (std::size_t i = 0; i < lines.size(); ++i) {
        if (lines[i] == line) {
            return i;
        }
    }
    ADD_FAILURE() << "no line " << line;
    return lines.size();
}

// The file's structure by the format's rules; returns the map's rows.
std::vector<std::string> CheckedMap(const std::string& text, const std::string& name) {
    EXPECT_EQ(text.rfind("[BDCFF]\n", 0), 0u) << "nothing before [BDCFF]";
    EXPECT_EQ(text.back(), '\n');
    EXPECT_EQ(text.find('\r'), std::string::npos);
    const std::vector<std::string> lines = Lines(text);
    EXPECT_EQ(lines.back(), "[/BDCFF]");
    EXPECT_EQ(lines[1], "Version=0.5");
    const std::size_t game = IndexOf(lines, "[game]");
    const std::size_t cave = IndexOf(lines, "[cave]");
    const std::size_t map = IndexOf(lines, "[map]");
    const std::size_t mapEnd = IndexOf(lines, "[/map]");
    const std::size_t caveEnd = IndexOf(lines, "[/cave]");
    const std::size_t gameEnd = IndexOf(lines, "[/game]");
    EXPECT_LT(game, cave);
    EXPECT_LT(cave, map);
    EXPECT_LT(map, mapEnd);
    EXPECT_LT(mapEnd, caveEnd);
    EXPECT_LT(caveEnd, gameEnd);
    EXPECT_EQ(gameEnd + 2, lines.size());
    EXPECT_EQ(lines[game + 1], "Name=" + name);
    // Name, Size and Engine first in the cave, then the colours.
    EXPECT_EQ(lines[cave + 1], "Name=" + name);
    EXPECT_EQ(lines[cave + 2], "Size=40 22");
    EXPECT_EQ(lines[cave + 3].rfind("Engine=BD", 0), 0u);
    EXPECT_EQ(lines[cave + 4].rfind("Colors=", 0), 0u);
    // Map codes only between [game] and [cave].
    const std::size_t codes = text.find("[mapcodes]");
    if (codes != std::string::npos) {
        EXPECT_LT(codes, text.find("[cave]"));
        EXPECT_EQ(text.find("[mapcodes]", codes + 1), std::string::npos);
    }
    std::vector<std::string> rows(lines.begin() + static_cast<long>(map) + 1,
                                  lines.begin() + static_cast<long>(mapEnd));
    EXPECT_EQ(rows.size(), 22u);
    for (const std::string& row : rows) {
        EXPECT_EQ(row.size(), 40u) << row;
    }
    return rows;
}

TEST(BdcffFile, ACaveOfTheMomentAsAFileToPlayOn) {
    MadeCave cave;
    cave.Put(2, 2, 0x38);          // Rockford himself, through a map code
    cave.Put(3, 2, 0x1D);          // explosion to space
    cave.Put(4, 2, 0x22);          // explosion to a diamond
    cave.Put(5, 2, 0x0F);          // firefly facing down, moved this frame
    cave.Put(6, 2, 0x36);          // butterfly facing up, moved this frame
    cave.Put(7, 2, 0x27);          // Rockford appearing: an in-box
    cave.Put(8, 2, 0x05);          // open out-box
    cave.Put(39, 9, 0x04);         // closed out-box
    cave.Put(9, 2, 0x17);          // diamond falling
    cave.Put(10, 2, 0x3B);         // amoeba
    cave.facts.colours[0] = 0x1E;  // the picture's low four bits: light blue
    cave.facts.colours[1] = 0x0B;
    cave.facts.colours[2] = 0x0F;  // entry 3 draws with three bits: yellow
    cave.facts.inputName = "saves/BD1\\cave A.vsf";
    const BdcffResult result = MakeBdcffFile(cave.facts);
    ASSERT_TRUE(result.made) << result.text;
    const std::vector<std::string> rows = CheckedMap(result.text, "cave A.vsf");
    EXPECT_EQ(rows[0], std::string(40, 'W'));
    EXPECT_EQ(rows[2], "W.@ dqbP%Da............................W");
    EXPECT_EQ(rows[9], "W......................................X");
    EXPECT_NE(
        result.text.find("\n[mapcodes]\nLength=1\n%=OUTBOXopen\n@=GUY\n[/mapcodes]\n[cave]\n"),
        std::string::npos);
    EXPECT_NE(result.text.find("\nEngine=BD1\nColors=LightBlue Gray1 Yellow\nRemark="),
              std::string::npos);
    // Only the one remark; none of the numbers the map cannot tell.
    EXPECT_EQ(Lines(result.text)[IndexOf(Lines(result.text), "[map]") - 1].rfind("Remark=", 0), 0u);
    for (const char* absent : {"DiamondsRequired", "CaveTime", "DiamondValue"}) {
        EXPECT_EQ(result.text.find(absent), std::string::npos) << absent;
    }
}

TEST(BdcffFile, NoMapCodesWithoutAnOpenOutBoxAndTheSecondGame) {
    MadeCave cave;
    cave.facts.version_no = 2;
    const BdcffResult result = MakeBdcffFile(cave.facts);
    ASSERT_TRUE(result.made);
    CheckedMap(result.text, "cave.bin");
    EXPECT_EQ(result.text.find("mapcodes"), std::string::npos);
    EXPECT_NE(result.text.find("\nEngine=BD2\n"), std::string::npos);
    EXPECT_NE(result.text.find("\nColors=Orange Gray2 Cyan\n"), std::string::npos);
}

TEST(BdcffFile, AnUnusedCodeRefusesTheFileNamingTheFirst) {
    // The code and its tile; a second unused code later in row order, which
    // the line does not name.
    const struct {
        unsigned column, row;
        std::uint8_t code;
        unsigned laterColumn, laterRow;
        const char* line;
    } cases[] = {
        {5, 7, 0x2C, 4, 8,
         "!Element code $2c at column 5, row 7 is not one the game uses: no cave file made!"},
        {0, 0, 0xFF, 1, 0,
         "!Element code $ff at column 0, row 0 is not one the game uses: no cave file made!"},
        {38, 21, 0x18, 39, 21,
         "!Element code $18 at column 38, row 21 is not one the game uses: no cave file made!"},
    };
    for (const auto& c : cases) {
        MadeCave cave;
        cave.Put(c.column, c.row, c.code);
        cave.Put(c.laterColumn, c.laterRow, 0x3C);
        const BdcffResult result = MakeBdcffFile(cave.facts);
        EXPECT_FALSE(result.made);
        EXPECT_EQ(result.text, c.line);
    }
}

TEST(BdcffFile, TheCaveIsNamedAfterTheInputWithoutItsFolders) {
    const struct {
        const char* input;
        const char* name;
    } cases[] = {
        {"cave.bin", "cave.bin"},
        {"/home/me/saves/cave.vsf.gz", "cave.vsf.gz"},
        {"C:\\saves\\cave one.vsf", "cave one.vsf"},
        {"a/b\\c", "c"},
        {"odd\nname\t", "odd_name_"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(CaveNameOf(c.input), c.name) << c.input;
    }
}

}  // namespace
