// The table of outputs: the row that an output's name chooses by its
// extension, in any case (anything else is the BMP), and what each row
// decides about the lattice.

#include <gtest/gtest.h>

#include <cctype>
#include <cstdint>
#include <string>

#include "outputs/OutputFormat.h"
#include "picture/cCanvas.h"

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
        EXPECT_EQ(OutputFormatOf(c.name).format, c.format) << c.name;
    }
}

// A row that an earlier row's extension shadows, or that stands after the
// BMP's, would never be chosen: each row with an extension must be the one
// that a name ending in it gets, in lower and in upper case. The BMP's row,
// which every other name gets, draws its picture into its file itself.
TEST(OutputFormat, EveryRowIsChosenByItsOwnExtension) {
    for (std::size_t i = 0; i < kOutputFormatCount; ++i) {
        const OutputFormatRow& row = kOutputFormats[i];
        if (row.extension == nullptr) {
            EXPECT_EQ(&OutputFormatOf("cave.bmp"), &row);
            EXPECT_EQ(row.encode, nullptr);
            continue;
        }
        std::string name = std::string("cave") + row.extension;
        EXPECT_EQ(&OutputFormatOf(name.c_str()), &row) << name;
        for (char& c : name) {
            c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        }
        EXPECT_EQ(&OutputFormatOf(name.c_str()), &row) << name;
        EXPECT_NE(row.encode, nullptr) << name;
    }
}

// A source that gives a cave of spaces and a blank picture, and records what
// an encoder asked of it.
class cRecordingSource final : public cOutputSource {
public:
    CaveFacts Facts() const override {
        factsAsked = true;
        return {lattice, {0x02, 0x05, 0x07}, 1, "cave.bin"};
    }
    cCanvas Picture() const override {
        pictureAsked = true;
        return cCanvas(80, 44);
    }

    mutable bool factsAsked = false;
    mutable bool pictureAsked = false;

private:
    std::uint8_t lattice[kMapColumns * kMapRows] = {};
};

// The job copies the lattice out of the dump, and refuses a dump whose window
// lacks it, only for a row that needs it. So a row must need the lattice
// exactly when its encoder reads the cave's facts: otherwise the encoder
// would read a lattice never copied, or a dump would be refused for a
// lattice that nothing reads.
TEST(OutputFormat, ARowNeedsTheLatticeExactlyWhenItsEncoderReadsTheFacts) {
    for (std::size_t i = 0; i < kOutputFormatCount; ++i) {
        const OutputFormatRow& row = kOutputFormats[i];
        if (row.encode == nullptr) {
            EXPECT_FALSE(row.needsLattice);
            continue;
        }
        const cRecordingSource source;
        const EncodedOutput file = row.encode(source);
        EXPECT_TRUE(file.made) << row.extension << ": " << file.bytes;
        EXPECT_FALSE(file.bytes.empty()) << row.extension;
        EXPECT_EQ(source.factsAsked, row.needsLattice) << row.extension;
        EXPECT_TRUE(source.factsAsked || source.pictureAsked) << row.extension;
    }
}

}  // namespace
