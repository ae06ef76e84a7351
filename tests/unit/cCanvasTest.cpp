#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "TempDir.h"
#include "picture/cBitmapFile.h"
#include "picture/cCanvas.h"

namespace {

// A character set whose character n has the row bytes n, n + 1, ... n + 7,
// so that every code and row gives other pairs.
std::vector<std::uint8_t> CharSet() {
    std::vector<std::uint8_t> set(256 * 8);
    for (std::size_t i = 0; i < set.size(); ++i) {
        set[i] = static_cast<std::uint8_t>(i / 8 + i % 8);
    }
    return set;
}

// The same drawing calls, some outside the canvas, on either target.
template <class Target>
void Draw(Target& target, const std::vector<std::uint8_t>& set) {
    const std::uint8_t colours[4] = {0, 0x12, 0x3F, 0xFD};
    for (std::uint8_t row = 0; row < 6; ++row) {
        for (std::uint8_t col = 0; col < 10; ++col) {
            target.DrawChar(set.data(), static_cast<std::uint8_t>(col * 23 + row * 7), col, row,
                            colours);
        }
    }
    target.DrawBox(0, 0, 1, 1, 1);
    target.DrawBox(8, 4, 9, 5, 7);
    target.DrawBox(3, 1, 6, 4, 0x1E);
    target.DrawChar(set.data(), 1, 10, 0, colours);  // outside: ignored
    target.DrawBox(8, 4, 10, 5, 2);                  // outside: ignored
}

}  // namespace

// The picture drawn in memory (the PNG's pixels) is byte for byte the
// pixel area of the bitmap drawn with the same calls.
TEST(CanvasTest, PictureInMemoryEqualsTheBitmapsPixelArea) {
    TempDir dir;
    const std::string name = dir.File("cave.bmp");
    const std::vector<std::uint8_t> set = CharSet();
    {
        cBitmapFile bitmap(name.c_str(), 10, 6);
        Draw(bitmap, set);
    }
    cCanvas canvas(10, 6);
    Draw(canvas, set);
    const std::vector<std::uint8_t> file = ReadBytes(name);
    ASSERT_EQ(file.size(), 10u * 6u * 32u + 118u);
    ASSERT_EQ(canvas.PixelBytes(), 10u * 6u * 32u);
    EXPECT_EQ(std::vector<std::uint8_t>(canvas.Pixels(), canvas.Pixels() + canvas.PixelBytes()),
              std::vector<std::uint8_t>(file.begin() + 118, file.end()));
}

// The colours as a table paint every row byte of every code as the four
// colours given cell by cell do: the high bits of each colour dropped, only
// the low 3 bits of the fourth kept, the pairs in their order from the top
// bits down. Every code lies on its own cell of a 16 x 16 canvas, and the
// set's rows give all 256 row bytes in each of the 8 lines.
TEST(CanvasTest, ColourTablePaintsAsTheColoursGivenCellByCell) {
    const std::vector<std::uint8_t> set = CharSet();
    const std::uint8_t cases[][4] = {
        {0, 1, 2, 3},
        {0, 0x12, 0x3F, 0xFD},
        {0xF0, 0x0E, 0x8B, 0x0F},
        {7, 7, 7, 0x08},
    };
    for (const auto& colours : cases) {
        SCOPED_TRACE(::testing::Message() << "colours " << int(colours[0]) << " " << int(colours[1])
                                          << " " << int(colours[2]) << " " << int(colours[3]));
        cCanvas cellByCell(16, 16);
        cCanvas table(16, 16);
        const cCellColours fills(colours);
        for (int code = 0; code < 256; ++code) {
            const auto col = static_cast<std::uint8_t>(code % 16);
            const auto row = static_cast<std::uint8_t>(code / 16);
            cellByCell.DrawChar(set.data(), static_cast<std::uint8_t>(code), col, row, colours);
            table.DrawChar(set.data(), static_cast<std::uint8_t>(code), col, row, fills);
        }
        table.DrawChar(set.data(), 1, 16, 0, fills);  // outside: ignored
        table.DrawChar(set.data(), 1, 0, 16, fills);  // outside: ignored
        EXPECT_EQ(std::vector<std::uint8_t>(table.Pixels(), table.Pixels() + table.PixelBytes()),
                  std::vector<std::uint8_t>(cellByCell.Pixels(),
                                            cellByCell.Pixels() + cellByCell.PixelBytes()));
    }
}
