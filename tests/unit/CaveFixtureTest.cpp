// The table of tests/fixtures/caves against what a cave editor built from
// the same memory image: every cave and level's map, and the values its own
// cave file gives each cave.

#include <gtest/gtest.h>

#include "CaveTable.h"
#include "GameFixtures.h"

namespace {

TEST(CaveFixture, EveryMapIsTheEditors) {
    const CaveTable table = ReadCaveTable(MemoryOf(FixtureImage()));
    ASSERT_TRUE(table.found) << table.reason;
    ASSERT_EQ(table.caves.size(), kCaveCount);
    EXPECT_TRUE(table.notes.empty());
    for (const CaveDefinition& cave : table.caves) {
        for (unsigned level = 1; level <= kLevelCount; ++level) {
            const std::string expected = FixtureMap(cave.name, level);
            ASSERT_FALSE(expected.empty()) << cave.name << " " << level;
            EXPECT_EQ(FixtureText(BuildCaveMap(cave, level)), expected)
                << cave.name << ", level " << level;
        }
    }
}

}  // namespace
