/*
 * Makes 4-bit bitmap files in a temporary directory and compares the bytes on disk with values
 * worked out by hand: the headers and colour table, the files that may be opened, then characters
 * and boxes. A bitmap must be closed or destroyed before its finished file is read, so the tests
 * use an inner scope, Close, or Canvas, whose Pixels destroys it. The drawing tests look behind
 * the first 118 bytes, where a cell of 8 x 8 pixels takes 4 bytes in each of 8 pixel rows.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "StandardStreams.h"
#include "StreamRedirect.h"
#include "TempDir.h"
#include "cFileException.h"
#include "picture/cBitmapFile.h"

namespace fs = std::filesystem;

namespace {

// Built byte by byte because the fields are little-endian and not aligned to 4 (the file size is
// at 2). The top byte is cast first, as it would otherwise be shifted as a signed int, which
// cannot hold 0x80 << 24.
std::uint32_t Read32(const std::vector<std::uint8_t>& b, std::size_t at) {
    return b[at] | (b[at + 1] << 8) | (b[at + 2] << 16) |
           (static_cast<std::uint32_t>(b[at + 3]) << 24);
}
std::uint16_t Read16(const std::vector<std::uint8_t>& b, std::size_t at) {
    return static_cast<std::uint16_t>(b[at] | (b[at + 1] << 8));
}

// The colour table as stored: blue, green, red, 0.
const std::uint8_t kPaletteBytes[64] = {
    0x00, 0x00, 0x00, 0, 0xFF, 0xFF, 0xFF, 0, 0x36, 0x40, 0x89, 0, 0xC7, 0xBF, 0x7A, 0,
    0xAE, 0x46, 0x8A, 0, 0x41, 0xA9, 0x68, 0, 0xA2, 0x31, 0x3E, 0, 0x71, 0xDC, 0xD0, 0,
    0x25, 0x5F, 0x90, 0, 0x00, 0x47, 0x5C, 0, 0x6D, 0x77, 0xBB, 0, 0x55, 0x55, 0x55, 0,
    0x80, 0x80, 0x80, 0, 0xA8, 0xEA, 0xAC, 0, 0xDA, 0x70, 0x7C, 0, 0xAB, 0xAB, 0xAB, 0,
};

class BitmapTest : public ::testing::Test {
protected:
    TempDir dir;
    std::string name = dir.File("cave.bmp");
};

TEST_F(BitmapTest, HeadersAndPaletteForEveryCanvasSize) {
    struct Size {
        std::uint8_t w;
        std::uint8_t h;
    };
    // The sizes run from no area at all to the largest canvas two bytes can give. A zero side
    // still makes a complete file: 118 bytes of headers and palette, with no pixels.
    for (const Size s :
         {Size{80, 44}, Size{1, 1}, Size{0, 0}, Size{0, 5}, Size{7, 0}, Size{255, 255}}) {
        { cBitmapFile bitmap(name.c_str(), s.w, s.h); }
        const std::vector<std::uint8_t> b = ReadBytes(name);
        // 118 is 14 bytes of file header, 40 of info header and 16 palette entries of 4 bytes. A
        // cell adds 64 pixels of 4 bits, 32 bytes, so 80 x 44 gives 112640 + 118 = 112758.
        const std::uint32_t size = s.w * s.h * 32u + 118u;
        const std::string which = std::to_string(s.w) + "x" + std::to_string(s.h);
        ASSERT_EQ(b.size(), size) << which;
        EXPECT_EQ(b[0], 'B') << which;
        EXPECT_EQ(b[1], 'M') << which;
        EXPECT_EQ(Read32(b, 2), size) << which;
        EXPECT_EQ(Read32(b, 6), 0u) << which;  // both reserved fields
        EXPECT_EQ(Read32(b, 10), 118u) << which;
        EXPECT_EQ(Read32(b, 14), 40u) << which;
        EXPECT_EQ(Read32(b, 18), 8u * s.w) << which;
        // A negative height means rows stored from the top down, here -352 for 44 cells; the
        // drawing tests count their pixel rows accordingly.
        EXPECT_EQ(static_cast<std::int32_t>(Read32(b, 22)), -8 * s.h) << which;
        EXPECT_EQ(Read16(b, 26), 1) << which;
        EXPECT_EQ(Read16(b, 28), 4) << which;
        // Compression, image size, both resolutions and the count of important colours. The image
        // size may be 0 because the pixels are uncompressed.
        for (std::size_t at : {30u, 34u, 38u, 42u, 50u}) {
            EXPECT_EQ(Read32(b, at), 0u) << which << " field at " << at;
        }
        EXPECT_EQ(Read32(b, 46), 16u) << which;
        EXPECT_EQ(std::vector<std::uint8_t>(b.begin() + 54, b.begin() + 118),
                  std::vector<std::uint8_t>(kPaletteBytes, kPaletteBytes + 64))
            << which;
    }
}

TEST_F(BitmapTest, ExistingFileIsReplaced) {
    WriteBytes(name, std::vector<std::uint8_t>(500000, 0xEE));
    { cBitmapFile bitmap(name.c_str(), 1, 1); }
    // 118 + 32 bytes for one cell: no tail of the longer old file may remain.
    EXPECT_EQ(fs::file_size(name), 150u);
}

// A file that this process's standard output writes to is refused before
// anything in it changes: it keeps every byte, the object holds nothing, and
// no exception leaves. Standard error's file is opened as any other: POSIX
// replaces it; Windows refuses it for the sharing of the stream's own open.
TEST_F(BitmapTest, StandardOutputsFileIsLeftAsItWas) {
    const std::vector<std::uint8_t> old(5000, 0xAA);
#ifdef _WIN32
    constexpr bool kErrorFileOpens = false;
#else
    constexpr bool kErrorFileOpens = true;
#endif
    // `streams` are redirected to the file; `refused` are those the bitmap must name. With both on
    // the file, only standard output is named.
    const struct {
        std::uint32_t streams;
        std::uint32_t refused;
    } cases[] = {
        {kStandardOutput, kStandardOutput},
        {kStandardError, 0},
        {kStandardOutput | kStandardError, kStandardOutput},
    };
    for (const auto& row : cases) {
        SCOPED_TRACE(row.streams);
        WriteBytes(name, old);
        bool refused = false;
        bool raised = false;
        std::uint32_t refusedStreams = 0;
        const void* base = nullptr;
        {
            // Declared outside the try block, so the streams still write to the file while the
            // bitmap is opened and destroyed. It ends before the expectations, whose failure
            // messages go to standard output and would otherwise land in the file under test.
            StreamRedirect redirect(row.streams, StreamRedirect::Target::File, name);
            try {
                cBitmapFile bitmap(name.c_str(), 80, 44);
                refused = bitmap.IsRefused();
                refusedStreams = bitmap.RefusedStreams();
                // Kept only to compare with null; the bitmap is gone by then, so it must not be
                // read through.
                base = bitmap.GetView().GetBase();
            } catch (const cFileException&) {
                raised = true;
            }
        }
        // Standard output on the file gives a refusal on either platform. Standard error alone
        // gives an opened file on POSIX and an exception on Windows.
        const bool opens = row.refused == 0 && kErrorFileOpens;
        EXPECT_EQ(refused, row.refused != 0);
        EXPECT_EQ(refusedStreams, row.refused);
        EXPECT_EQ(raised, row.refused == 0 && !kErrorFileOpens);
        EXPECT_EQ(base != nullptr, opens);
        if (opens) {
            EXPECT_EQ(ReadBytes(name).size(), 640u * 352u / 2u + 118u);
        } else {
            EXPECT_EQ(ReadBytes(name), old);
        }
    }
    // Once the streams write elsewhere, the same file is replaced by the bitmap.
    cBitmapFile bitmap(name.c_str(), 1, 1);
    EXPECT_FALSE(bitmap.IsRefused());
    EXPECT_EQ(bitmap.RefusedStreams(), 0u);
    bitmap.Close();
    EXPECT_EQ(ReadBytes(name).size(), 32u + 118u);
}

TEST_F(BitmapTest, MissingDirectoryRaisesAndMakesNoFile) {
    const std::string nowhere = dir.File("no/such/dir/cave.bmp");
    try {
        cBitmapFile bitmap(nowhere.c_str(), 80, 44);
        FAIL() << "created a bitmap in a missing directory";
    } catch (const cFileException& e) {
        EXPECT_EQ(std::string(e.what()).substr(0, 1), "\"");
    }
    EXPECT_FALSE(fs::exists(nowhere));
}

// Draws with a bitmap of w x h cells and returns the pixel area afterwards.
class Canvas {
public:
    // The name is copied because the file is read after the bitmap is gone, and the bitmap is held
    // by pointer so that Pixels can destroy it first.
    Canvas(const std::string& name, std::uint8_t w, std::uint8_t h)
        : name_(name), bitmap_(std::make_unique<cBitmapFile>(name.c_str(), w, h)), w_(w) {}
    // Not to be called after Pixels, which leaves the pointer empty.
    cBitmapFile& Bitmap() { return *bitmap_; }
    // Finishes the file and returns its pixel bytes.
    std::vector<std::uint8_t> Pixels() {
        bitmap_.reset();
        const std::vector<std::uint8_t> b = ReadBytes(name_);
        return std::vector<std::uint8_t>(b.begin() + 118, b.end());
    }
    // Bytes in a pixel row: 8 pixels of 4 bits are 4 bytes a cell. Bitmap rows are padded to a
    // multiple of 4 bytes, which this already is, so no gaps lie between them.
    std::size_t Stride() const { return 4u * w_; }

private:
    std::string name_;
    std::unique_ptr<cBitmapFile> bitmap_;
    std::uint8_t w_;
};

TEST_F(BitmapTest, DrawCharPaintsPairsWithTheColourTable) {
    // Character 1's rows exercise the pairs; character 255 is the last of a full set.
    std::vector<std::uint8_t> chars(2048, 0);
    // From the top bits down, 0x1B is the pairs 00 01 10 11 and 0xE4 the same backwards. A pair
    // covers two pixels, which is one byte of the bitmap.
    const std::uint8_t rows[8] = {0x1B, 0x00, 0xFF, 0xE4, 0x55, 0xAA, 0x1B, 0x1B};
    std::copy(rows, rows + 8, chars.begin() + 8);
    for (int i = 0; i < 8; ++i) {
        chars[2040 + i] = 0xFF;
    }
    struct Case {
        std::uint8_t colours[4];
        std::uint8_t fill[4];  // expected fill bytes of entries 0..3
    };
    // Entries 0 to 2 keep the low four bits of their colour, entry 3 the low three: 26 & 15 is 10,
    // 9 & 7 is 1. The fill byte repeats the result for both pixels of the pair.
    const Case cases[] = {
        {{0, 2, 5, 15}, {0x00, 0x22, 0x55, 0x77}},   // entry 3 of 15 paints yellow (7)
        {{0, 26, 3, 8}, {0x00, 0xAA, 0x33, 0x00}},   // 26 paints 10; entry 3 of 8 paints 0
        {{6, 1, 255, 9}, {0x66, 0x11, 0xFF, 0x11}},  // entry 3 of 9 paints white (1)
    };
    for (const Case& c : cases) {
        Canvas canvas(name, 3, 2);
        canvas.Bitmap().DrawChar(chars.data(), 1, 2, 1, c.colours);
        canvas.Bitmap().DrawChar(chars.data(), 255, 0, 0, c.colours);
        const std::vector<std::uint8_t> p = canvas.Pixels();
        const std::size_t stride = canvas.Stride();
        const std::uint8_t* f = c.fill;
        // Three cells make a stride of 12, so cell row 1 starts at byte 96 and its column 2 at
        // 104.
        const std::size_t cell = 8 * 1 * stride + 2 * 4;  // cell (2, 1)
        const std::vector<std::vector<std::uint8_t>> expected = {
            {f[0], f[1], f[2], f[3]}, {f[0], f[0], f[0], f[0]}, {f[3], f[3], f[3], f[3]},
            {f[3], f[2], f[1], f[0]}, {f[1], f[1], f[1], f[1]}, {f[2], f[2], f[2], f[2]},
            {f[0], f[1], f[2], f[3]}, {f[0], f[1], f[2], f[3]},
        };
        for (std::size_t r = 0; r < 8; ++r) {
            const auto at = p.begin() + static_cast<long>(cell + r * stride);
            EXPECT_EQ(std::vector<std::uint8_t>(at, at + 4), expected[r]) << "row " << r;
            // Code 255 in cell (0, 0): every pair 11.
            const auto top = p.begin() + static_cast<long>(r * stride);
            EXPECT_EQ(std::vector<std::uint8_t>(top, top + 4), std::vector<std::uint8_t>(4, f[3]))
                << "row " << r;
        }
    }
}

TEST_F(BitmapTest, DrawingACellAgainShowsOnlyTheSecondDrawing) {
    std::vector<std::uint8_t> chars(2048, 0);
    for (int i = 0; i < 8; ++i) {
        chars[8 + i] = 0xFF;
    }
    const std::uint8_t colours[4] = {4, 5, 6, 7};
    Canvas canvas(name, 1, 1);
    canvas.Bitmap().DrawChar(chars.data(), 1, 0, 0, colours);
    // Character 0 has only pairs 00, which are painted and not left transparent: entry 0, colour
    // 4, must replace the 0x77 of the first drawing in all 32 bytes.
    canvas.Bitmap().DrawChar(chars.data(), 0, 0, 0, colours);
    EXPECT_EQ(canvas.Pixels(), std::vector<std::uint8_t>(32, 0x44));
}

// The set of byte positions a box touches, for a canvas of w cells.
std::vector<std::uint8_t> Painted(const std::vector<std::uint8_t>& pixels, std::uint8_t value) {
    std::vector<std::uint8_t> mask(pixels.size());
    for (std::size_t i = 0; i < pixels.size(); ++i) {
        mask[i] = pixels[i] == value ? 1 : 0;
    }
    return mask;
}

TEST_F(BitmapTest, DrawBoxOutlinesTheBlock) {
    struct Case {
        std::uint8_t x1, y1, x2, y2;
        // Expected painted bytes as (pixel row, byte) ranges, one per line.
        std::vector<std::vector<int>> runs;  // {row, firstByte, lastByte}
    };
    auto rowsOf = [](int firstRow, int lastRow, int byte) {
        std::vector<std::vector<int>> runs;
        for (int r = firstRow; r <= lastRow; ++r) {
            runs.push_back({r, byte, byte});
        }
        return runs;
    };
    auto join = [](std::vector<std::vector<int>> a, const std::vector<std::vector<int>>& b) {
        a.insert(a.end(), b.begin(), b.end());
        return a;
    };
    // Lines are two pixels thick: two pixel rows at top and bottom, one byte at each side. Cell
    // column x covers bytes 4x to 4x + 3 and cell row y pixel rows 8y to 8y + 7. With x1 = 2 and
    // x2 = 0 the left line is thus at byte 8 and the right one at byte 3.
    std::vector<Case> cases;
    // One cell (1, 1): rows 8, 9, 14, 15 whole; rows 8-15 at both outer bytes.
    cases.push_back({1, 1, 1, 1,
                     join(join({{8, 4, 7}, {9, 4, 7}, {14, 4, 7}, {15, 4, 7}}, rowsOf(8, 15, 4)),
                          rowsOf(8, 15, 7))});
    // A 2 x 2 block from (0, 0): a 16 x 16 frame.
    cases.push_back({0, 0, 1, 1,
                     join(join({{0, 0, 7}, {1, 0, 7}, {14, 0, 7}, {15, 0, 7}}, rowsOf(0, 15, 0)),
                          rowsOf(0, 15, 7))});
    // x2 < x1: only the side lines, left of column 2 and right of column 0.
    cases.push_back({2, 0, 0, 1, join(rowsOf(0, 15, 8), rowsOf(0, 15, 3))});
    // y2 < y1: only the top pair of row 1 and the bottom pair of row 0.
    cases.push_back({0, 1, 1, 0, {{8, 0, 7}, {9, 0, 7}, {6, 0, 7}, {7, 0, 7}}});
    // Both reversed: nothing.
    cases.push_back({2, 1, 0, 0, {}});

    for (const Case& c : cases) {
        Canvas canvas(name, 3, 2);
        canvas.Bitmap().DrawBox(c.x1, c.y1, c.x2, c.y2, 1);
        const std::vector<std::uint8_t> p = canvas.Pixels();
        std::vector<std::uint8_t> expected(p.size(), 0);
        for (const auto& run : c.runs) {
            for (int b = run[1]; b <= run[2]; ++b) {
                expected[static_cast<std::size_t>(run[0]) * canvas.Stride() + b] = 1;
            }
        }
        EXPECT_EQ(Painted(p, 0x11), expected)
            << "box " << int(c.x1) << "," << int(c.y1) << " - " << int(c.x2) << "," << int(c.y2);
        // Every byte is either untouched (0) or the white fill byte.
        for (std::uint8_t v : p) {
            // The mask turns a byte of any other value into 0, as if untouched, so a stray colour
            // shows up only here.
            ASSERT_TRUE(v == 0 || v == 0x11);
        }
    }
}

TEST_F(BitmapTest, BoxOverCharactersReplacesOnlyTheOutline) {
    std::vector<std::uint8_t> chars(2048, 0x55);  // every pair 01: entry 1
    const std::uint8_t colours[4] = {0, 2, 0, 0};
    Canvas canvas(name, 2, 2);
    for (std::uint8_t r = 0; r < 2; ++r) {
        for (std::uint8_t c = 0; c < 2; ++c) {
            canvas.Bitmap().DrawChar(chars.data(), 0, c, r, colours);
        }
    }
    canvas.Bitmap().DrawBox(0, 0, 1, 1, 1);
    const std::vector<std::uint8_t> p = canvas.Pixels();
    const std::size_t stride = canvas.Stride();
    for (std::size_t row = 0; row < 16; ++row) {
        for (std::size_t b = 0; b < stride; ++b) {
            // Rows 0, 1, 14 and 15, and the first and last of the 8 bytes. The inside keeps its
            // characters, also where the four cells meet.
            const bool outline = row < 2 || row > 13 || b == 0 || b == stride - 1;
            EXPECT_EQ(p[row * stride + b], outline ? 0x11 : 0x22) << row << "," << b;
        }
    }
}

// The canvas has columns 0 and 1 and row 0. A box partly outside is dropped whole, not clipped:
// the one from (0, 0) to (2, 0) leaves even the two cells it covers at 0. Reversed corners do not
// exempt a box from the range check.
TEST_F(BitmapTest, CallsOutsideTheCanvasWriteNothing) {
    std::vector<std::uint8_t> chars(2048, 0xFF);
    const std::uint8_t colours[4] = {1, 1, 1, 1};
    Canvas canvas(name, 2, 1);
    canvas.Bitmap().DrawChar(chars.data(), 0, 2, 0, colours);
    canvas.Bitmap().DrawChar(chars.data(), 0, 0, 1, colours);
    canvas.Bitmap().DrawChar(chars.data(), 0, 255, 255, colours);
    canvas.Bitmap().DrawBox(0, 0, 2, 0, 1);
    canvas.Bitmap().DrawBox(0, 0, 1, 1, 1);
    canvas.Bitmap().DrawBox(200, 200, 0, 0, 1);
    EXPECT_EQ(canvas.Pixels(), std::vector<std::uint8_t>(64, 0));
    EXPECT_EQ(fs::file_size(name), 118u + 64u);
}

}  // namespace
