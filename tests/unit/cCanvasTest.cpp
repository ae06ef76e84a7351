#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "TempDir.h"
#include "cBitmapFile.h"
#include "cCanvas.h"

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

// The picture drawn in memory and stored into the bitmap is byte for byte
// the one drawn straight into the bitmap's mapped pixels.
TEST(CanvasTest, StoredPictureEqualsThePictureDrawnIntoTheBitmap) {
    TempDir dir;
    const std::string direct = dir.File("direct.bmp");
    const std::string stored = dir.File("stored.bmp");
    const std::vector<std::uint8_t> set = CharSet();
    {
        cBitmapFile bitmap(direct.c_str(), 10, 6);
        Draw(bitmap, set);
    }
    cCanvas canvas(10, 6);
    Draw(canvas, set);
    {
        cBitmapFile bitmap(stored.c_str(), 10, 6);
        EXPECT_TRUE(bitmap.StorePicture(canvas));
    }
    const std::vector<std::uint8_t> want = ReadBytes(direct);
    ASSERT_EQ(want.size(), 10u * 6u * 32u + 118u);
    EXPECT_EQ(ReadBytes(stored), want);
    EXPECT_EQ(std::vector<std::uint8_t>(canvas.Pixels(), canvas.Pixels() + canvas.PixelBytes()),
              std::vector<std::uint8_t>(want.begin() + 118, want.end()));
}

// A canvas of another size is never copied over the bitmap's pixels (nor
// past them).
TEST(CanvasTest, CanvasOfAnotherSizeIsNotStored) {
    TempDir dir;
    const std::string name = dir.File("cave.bmp");
    cCanvas canvas(3, 2);
    const std::vector<std::uint8_t> set = CharSet();
    const std::uint8_t colours[4] = {1, 2, 3, 4};
    canvas.DrawChar(set.data(), 9, 0, 0, colours);
    {
        cBitmapFile bitmap(name.c_str(), 2, 3);
        bitmap.StorePicture(canvas);
    }
    const std::vector<std::uint8_t> b = ReadBytes(name);
    ASSERT_EQ(b.size(), 2u * 3u * 32u + 118u);
    EXPECT_EQ(std::vector<std::uint8_t>(b.begin() + 118, b.end()),
              std::vector<std::uint8_t>(b.size() - 118, 0));
}
