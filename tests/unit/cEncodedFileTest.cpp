/*
 * Runs cEncodedFile on real files in a temporary directory. The two storing tests fill the target
 * with old bytes, construct the object with the exact length, store, and compare the file's bytes
 * once the object is gone. The last test covers a constructor that throws.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "StandardStreams.h"
#include "StreamRedirect.h"
#include "TempDir.h"
#include "cFileException.h"
#include "outputs/cEncodedFile.h"

namespace {

std::vector<std::uint8_t> BytesOf(const std::string& text) {
    return std::vector<std::uint8_t>(text.begin(), text.end());
}

}  // namespace

// The file holds exactly the bytes stored, whatever was there before.
TEST(EncodedFileTest, MadeAtItsLengthAndReplacingALongerFile) {
    TempDir dir;
    const std::string name = dir.File("cave.txt");
    const std::string text = "WWWW\n W@ \nWWWW\n";
    // The text is 15 bytes, so a file not cut to its new length would still show 0xEE bytes after
    // them.
    WriteBytes(name, std::vector<std::uint8_t>(300000, 0xEE));
    {
        cEncodedFile file(name.c_str(), static_cast<std::uint32_t>(text.size()));
        EXPECT_EQ(file.RefusedStreams(), 0u);
        EXPECT_TRUE(file.Store(text));
    }
    EXPECT_EQ(ReadBytes(name), BytesOf(text));
}

// Standard output's file is never replaced: it keeps every byte, and the
// object holds nothing to store into.
TEST(EncodedFileTest, StandardOutputsFileIsLeftAsItWas) {
    TempDir dir;
    const std::string name = dir.File("cave.json");
    const std::vector<std::uint8_t> old(5000, 0xAA);
    WriteBytes(name, old);
    {
        // The redirect must exist before the file object, whose constructor already reports the
        // refused stream.
        StreamRedirect redirect(kStandardOutput, StreamRedirect::Target::File, name);
        cEncodedFile file(name.c_str(), 2);
        EXPECT_EQ(file.RefusedStreams(), kStandardOutput);
        EXPECT_EQ(file.GetView().GetBase(), nullptr);
        // Store still returns true with no view, so a caller can't tell from it that nothing was
        // written.
        EXPECT_TRUE(file.Store("{}"));
    }
    EXPECT_EQ(ReadBytes(name), old);
}

TEST(EncodedFileTest, MissingDirectoryRaisesAndMakesNoFile) {
    TempDir dir;
    const std::string nowhere = dir.File("no/such/dir/cave.bd");
    EXPECT_THROW(cEncodedFile(nowhere.c_str(), 10), cFileException);
    EXPECT_FALSE(std::filesystem::exists(nowhere));
}
