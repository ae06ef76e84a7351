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
