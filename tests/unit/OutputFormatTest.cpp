// The output's format by its name's extension, in any case; anything else
// is the BMP.

#include <gtest/gtest.h>

#include "outputs/OutputFormat.h"

namespace {

TEST(OutputFormat, ByTheNamesExtension) {
    const struct {
        const char* name;
        OutputFormat format;
    } cases[] = {
        {"cave.bmp", OutputFormat::bmp},
        {"cave", OutputFormat::bmp},
        {"cave.png", OutputFormat::png},
        {"CAVE.PNG", OutputFormat::png},
        {"dir.png/cave.Png", OutputFormat::png},
        {"cave.txt", OutputFormat::text},
        {"cave.TxT", OutputFormat::text},
        {"cave.json", OutputFormat::json},
        {"cave.JSON", OutputFormat::json},
        {"cave.bd", OutputFormat::bdcff},
        {"C:\\caves\\cave.BD", OutputFormat::bdcff},
        {".bd", OutputFormat::bdcff},
        {"cave.png.bmp", OutputFormat::bmp},
        {"cave.bdcff", OutputFormat::bmp},
        {"cave.pn", OutputFormat::bmp},
        {"cavepng", OutputFormat::bmp},
        {"cave.js", OutputFormat::bmp},
        {"", OutputFormat::bmp},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(OutputFormatOf(c.name), c.format) << c.name;
    }
}

TEST(OutputFormat, TheTextOutputsNeedTheLattice) {
    EXPECT_FALSE(NeedsLattice(OutputFormat::bmp));
    EXPECT_FALSE(NeedsLattice(OutputFormat::png));
    EXPECT_TRUE(NeedsLattice(OutputFormat::text));
    EXPECT_TRUE(NeedsLattice(OutputFormat::json));
    EXPECT_TRUE(NeedsLattice(OutputFormat::bdcff));
}

}  // namespace
