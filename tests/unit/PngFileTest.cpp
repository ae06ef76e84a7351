// The PNG read back chunk by chunk: signature, header, palette, the rows
// inflated again, the end; every chunk's CRC checked with a CRC-32 of the
// test's own.

#include <gtest/gtest.h>
#include <zlib.h>

#include <cstdint>
#include <string>
#include <vector>

#include "outputs/PngFile.h"

namespace {

// Works bit by bit, lowest bit first, with the reflected polynomial 0xEDB88320. The register
// starts as all ones and is inverted at the end, as PNG's CRC requires.
std::uint32_t Crc32(const std::string& bytes) {
    std::uint32_t crc = 0xFFFFFFFFu;
    for (const char c : bytes) {
        // Where char is signed, a byte such as 0x89 would widen to 0xFFFFFF89 and spoil the upper
        // bits of the register, hence the cast.
        crc ^= static_cast<unsigned char>(c);
        for (int bit = 0; bit < 8; ++bit) {
            crc = (crc >> 1) ^ ((crc & 1u) != 0 ? 0xEDB88320u : 0u);
        }
    }
    return crc ^ 0xFFFFFFFFu;
}

// Indexing is unchecked, so the caller makes sure that four bytes can be read from `at`.
std::uint32_t BigEndian(const std::string& bytes, std::size_t at) {
    return (static_cast<std::uint32_t>(static_cast<unsigned char>(bytes[at])) << 24) |
           (static_cast<std::uint32_t>(static_cast<unsigned char>(bytes[at + 1])) << 16) |
           (static_cast<std::uint32_t>(static_cast<unsigned char>(bytes[at + 2])) << 8) |
           static_cast<std::uint32_t>(static_cast<unsigned char>(bytes[at + 3]));
}

struct Chunk {
    std::string type;
    std::string data;
};

// Walks the file after its eight signature bytes. A chunk takes 12 bytes besides its data: length,
// type and CRC, four each. An empty chunk is therefore exactly 12 bytes long, and fewer left over
// at the end fail the size check after the loop.
std::vector<Chunk> Chunks(const std::string& png) {
    std::vector<Chunk> chunks;
    EXPECT_EQ(png.substr(0, 8), std::string("\x89PNG\r\n\x1a\n", 8));
    std::size_t at = 8;
    while (at + 12 <= png.size()) {
        const std::uint32_t length = BigEndian(png, at);
        // Checked before the data and CRC are read. With a wrong length the start of the next
        // chunk is unknown too, so the walk stops here.
        if (at + 12 + length > png.size()) {
            ADD_FAILURE() << "chunk past the end";
            break;
        }
        // The CRC covers the type and the data but not the length, so the body starts four bytes
        // into the chunk.
        const std::string body = png.substr(at + 4, 4 + length);
        EXPECT_EQ(BigEndian(png, at + 8 + length), Crc32(body)) << body.substr(0, 4);
        chunks.push_back({body.substr(0, 4), body.substr(4)});
        at += 12 + length;
    }
    EXPECT_EQ(at, png.size());
    return chunks;
}

const std::uint32_t kPalette[16] = {0x000000, 0xFFFFFF, 0x894036, 0x7ABFC7, 0x8A46AE, 0x68A941,
                                    0x3E31A2, 0xD0DC71, 0x905F25, 0x5C4700, 0xBB776D, 0x555555,
                                    0x808080, 0xACEAA8, 0x7C70DA, 0xABABAB};

// Packs two pixels into a byte, rounding up: width 37 gives a stride of 19. A failed ASSERT leaves
// only this function, so the caller still goes on to its other sizes.
void CheckPicture(std::uint32_t width, std::uint32_t height) {
    SCOPED_TRACE(testing::Message() << width << " x " << height);
    const std::uint32_t stride = (width + 1) / 2;
    std::vector<std::uint8_t> pixels(static_cast<std::size_t>(stride) * height);
    for (std::size_t i = 0; i < pixels.size(); ++i) {
        // At width 640 a row is 320 bytes, and 320 * 37 is 64 modulo 256: without the second term
        // the rows would repeat every four. The term adds the row number, which keeps neighbouring
        // groups of rows different.
        pixels[i] = static_cast<std::uint8_t>((i * 37 + i / 320) & 0xFF);
    }
    const std::vector<Chunk> chunks = Chunks(EncodePng(pixels.data(), width, height, kPalette));
    ASSERT_EQ(chunks.size(), 4u);
    EXPECT_EQ(chunks[0].type, "IHDR");
    ASSERT_EQ(chunks[0].data.size(), 13u);
    EXPECT_EQ(BigEndian(chunks[0].data, 0), width);
    EXPECT_EQ(BigEndian(chunks[0].data, 4), height);
    // Bit depth 4, indexed colour, deflate, the standard filters, no interlace.
    EXPECT_EQ(chunks[0].data.substr(8), std::string("\x04\x03\x00\x00\x00", 5));

    EXPECT_EQ(chunks[1].type, "PLTE");
    ASSERT_EQ(chunks[1].data.size(), 48u);
    for (unsigned i = 0; i < 16; ++i) {
        // An entry has three bytes but four are read, and the shift drops the last. For entry 15
        // that fourth byte is index 48, the string's terminating zero, which may be read.
        const std::uint32_t rgb = (BigEndian(chunks[1].data, 3 * i) >> 8);
        EXPECT_EQ(rgb, kPalette[i]) << i;
    }

    EXPECT_EQ(chunks[2].type, "IDAT");
    // The spare byte lets a stream that is one byte too long show up in rawSize; a still longer
    // one makes uncompress fail.
    std::vector<Bytef> raw((stride + 1) * height + 1);
    // Goes in as the room in the buffer and comes back as the number of bytes inflated.
    uLongf rawSize = static_cast<uLongf>(raw.size());
    ASSERT_EQ(
        uncompress(raw.data(), &rawSize, reinterpret_cast<const Bytef*>(chunks[2].data.data()),
                   static_cast<uLong>(chunks[2].data.size())),
        Z_OK);
    ASSERT_EQ(rawSize, (stride + 1) * height);
    // Each row after its filter byte 2 ("up"): every byte less the one above
    // it, above the top row 0.
    for (std::uint32_t row = 0; row < height; ++row) {
        EXPECT_EQ(raw[row * (stride + 1)], 2) << "filter of row " << row;
        for (std::uint32_t x = 0; x < stride; ++x) {
            const std::uint8_t above = row == 0 ? 0 : pixels[(row - 1) * stride + x];
            // The sum has to wrap at 256: with 0xF0 above, a pixel byte 0x10 is filtered to 0x20,
            // and 0x20 + 0xF0 = 0x110 is cut back to 0x10.
            ASSERT_EQ(static_cast<std::uint8_t>(raw[row * (stride + 1) + 1 + x] + above),
                      pixels[row * stride + x])
                << "row " << row << " byte " << x;
        }
    }

    EXPECT_EQ(chunks[3].type, "IEND");
    EXPECT_TRUE(chunks[3].data.empty());
}

TEST(PngFile, TheRowsAndThePaletteReadBack) {
    CheckPicture(640, 352);
    CheckPicture(37, 9);  // rows of 19 bytes: filtered eight at a time and then one by one
    CheckPicture(3, 2);   // an odd width: the last byte's low four bits are filler
    CheckPicture(1, 1);
}

// The codes of a PNG's pixels, read back: its rows inflated and their "up"
// filter undone, one code a pixel, top row first.
std::vector<std::uint8_t> CodesOf(const std::string& png, std::uint32_t& width,
                                  std::uint32_t& height) {
    const std::vector<Chunk> chunks = Chunks(png);
    // at() throws when a chunk is missing, which fails the test instead of reading past the
    // vector.
    width = BigEndian(chunks.at(0).data, 0);
    height = BigEndian(chunks.at(0).data, 4);
    const std::size_t stride = (width + 1) / 2;
    std::vector<Bytef> raw((stride + 1) * height);
    uLongf rawSize = static_cast<uLongf>(raw.size());
    EXPECT_EQ(
        uncompress(raw.data(), &rawSize, reinterpret_cast<const Bytef*>(chunks.at(2).data.data()),
                   static_cast<uLong>(chunks.at(2).data.size())),
        Z_OK);
    std::vector<std::uint8_t> rows(stride * height);
    // Rows must be restored from the top down, because the byte above is taken from the rows
    // already restored, not from the filtered data.
    for (std::uint32_t row = 0; row < height; ++row) {
        for (std::size_t x = 0; x < stride; ++x) {
            const std::uint8_t above = row == 0 ? 0 : rows[(row - 1) * stride + x];
            rows[row * stride + x] =
                static_cast<std::uint8_t>(raw[row * (stride + 1) + 1 + x] + above);
        }
    }
    std::vector<std::uint8_t> codes;
    for (std::uint32_t row = 0; row < height; ++row) {
        for (std::uint32_t x = 0; x < width; ++x) {
            const std::uint8_t byte = rows[row * stride + x / 2];
            // The left pixel of a pair is in the high four bits: byte 0xA7 gives 10, then 7. At an
            // odd width the last low four bits are never reached, since x stops at width.
            codes.push_back((x & 1) != 0 ? byte & 0x0F : byte >> 4);
        }
    }
    return codes;
}

// Every pixel of the picture a scale x scale square of the PNG, the palette
// as given; scale 1 the picture as it is.
TEST(PngFile, AScaleMakesEveryPixelASquare) {
    // The small picture is 5 x 3, so each of its rows ends in four filler bits. Enlarged twice it
    // is 10 wide, and those bits must not turn up among its pixels.
    for (const std::uint32_t width : {640u, 5u}) {
        const std::uint32_t height = width == 5 ? 3 : 352;
        std::vector<std::uint8_t> pixels(((width + 1) / 2) * height);
        for (std::size_t i = 0; i < pixels.size(); ++i) {
            pixels[i] = static_cast<std::uint8_t>((i * 53 + i / 7) & 0xFF);
        }
        std::uint32_t shownWidth = 0;
        std::uint32_t shownHeight = 0;
        // The unscaled PNG is the reference for the larger ones; CheckPicture is what holds
        // unscaled output to the pixel bytes.
        const std::vector<std::uint8_t> codes =
            CodesOf(EncodePng(pixels.data(), width, height, kPalette), shownWidth, shownHeight);
        ASSERT_EQ(shownWidth, width);
        for (const std::uint32_t scale : {2u, 3u, 4u}) {
            SCOPED_TRACE(testing::Message() << width << " x " << height << " at " << scale);
            std::uint32_t bigWidth = 0;
            std::uint32_t bigHeight = 0;
            const std::vector<std::uint8_t> big = CodesOf(
                EncodePng(pixels.data(), width, height, kPalette, scale), bigWidth, bigHeight);
            ASSERT_EQ(bigWidth, width * scale);
            ASSERT_EQ(bigHeight, height * scale);
            for (std::uint32_t y = 0; y < bigHeight; ++y) {
                for (std::uint32_t x = 0; x < bigWidth; ++x) {
                    // Integer division leads every pixel of a square back to its source: at width
                    // 5 and scale 3, pixel 7, 4 comes from column 2, row 1, which is codes[7].
                    ASSERT_EQ(big[y * bigWidth + x], codes[(y / scale) * width + x / scale])
                        << "pixel " << x << ", " << y;
                }
            }
        }
    }
}

}  // namespace
