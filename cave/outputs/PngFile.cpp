#include "PngFile.h"

#include <zlib.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <new>
#include <vector>

#include "picture/C64Palette.h"
#include "picture/cCanvas.h"

namespace {

void PutBigEndian(std::string& out, std::uint32_t value) {
    out += static_cast<char>((value >> 24) & 0xFF);
    out += static_cast<char>((value >> 16) & 0xFF);
    out += static_cast<char>((value >> 8) & 0xFF);
    out += static_cast<char>(value & 0xFF);
}

// A chunk: its length, its type and data, and the CRC of type and data.
void PutChunk(std::string& out, const char* type, const std::string& data) {
    PutBigEndian(out, static_cast<std::uint32_t>(data.size()));
    const std::string body = std::string(type, 4) + data;
    out += body;
    const uLong crc = crc32(crc32(0L, Z_NULL, 0), reinterpret_cast<const Bytef*>(body.data()),
                            static_cast<uInt>(body.size()));
    PutBigEndian(out, static_cast<std::uint32_t>(crc));
}

// out[i] = line[i] - above[i] (mod 256) for count bytes, eight at a time:
// in each 64-bit word the bytes are subtracted with their top bits set
// aside, so that no borrow crosses into the next byte, and the top bits put
// back by their own difference.
void SubtractRow(const std::uint8_t* line, const std::uint8_t* above, Bytef* out,
                 std::size_t count) {
    constexpr std::uint64_t kTop = 0x8080808080808080u;
    std::size_t i = 0;
    for (; i + 8 <= count; i += 8) {
        std::uint64_t a = 0;
        std::uint64_t b = 0;
        std::memcpy(&a, line + i, 8);
        std::memcpy(&b, above + i, 8);
        const std::uint64_t difference = ((a | kTop) - (b & ~kTop)) ^ ((a ^ ~b) & kTop);
        std::memcpy(out + i, &difference, 8);
    }
    for (; i < count; ++i) {
        out[i] = static_cast<Bytef>(line[i] - above[i]);
    }
}

// The rows, each after its filter byte 2 ("up": every byte less the one
// above it, above the top row 0), as one zlib stream. A cave's tiles repeat
// down the picture, so most of the filtered bytes are 0, which deflate
// packs faster and smaller than the rows themselves.
std::string DeflatedRows(const std::uint8_t* pixels, std::uint32_t stride, std::uint32_t height,
                         int level) {
    const std::size_t rowBytes = static_cast<std::size_t>(stride) + 1;
    const std::unique_ptr<Bytef[]> raw(new Bytef[rowBytes * height]);
    for (std::uint32_t row = 0; row < height; ++row) {
        Bytef* out = &raw[row * rowBytes];
        const std::uint8_t* line = pixels + static_cast<std::size_t>(row) * stride;
        out[0] = 2;
        if (row == 0) {
            std::copy(line, line + stride, out + 1);
        } else {
            SubtractRow(line, line - stride, out + 1, stride);
        }
    }
    const uLong rawSize = static_cast<uLong>(rowBytes * height);
    uLongf size = compressBound(rawSize);
    const std::unique_ptr<Bytef[]> deflated(new Bytef[size]);
    // With the room compressBound gives, deflating fails only for want of
    // memory, as the buffers' allocation would.
    if (compress2(deflated.get(), &size, raw.get(), rawSize, level) != Z_OK) {
        throw std::bad_alloc();
    }
    return std::string(reinterpret_cast<const char*>(deflated.get()), size);
}

// The pixels with every one a scale x scale square: each row widened once,
// then repeated.
std::vector<std::uint8_t> ScaledPixels(const std::uint8_t* pixels, std::uint32_t width,
                                       std::uint32_t height, std::uint32_t scale) {
    const std::size_t stride = (width + 1) / 2;
    const std::size_t wideStride = (static_cast<std::size_t>(width) * scale + 1) / 2;
    std::vector<std::uint8_t> wide(wideStride * height * scale, 0);
    for (std::uint32_t row = 0; row < height; ++row) {
        const std::uint8_t* line = pixels + row * stride;
        std::uint8_t* out = &wide[static_cast<std::size_t>(row) * scale * wideStride];
        for (std::size_t x = 0; x < static_cast<std::size_t>(width) * scale; ++x) {
            const std::size_t source = x / scale;
            const std::uint8_t code =
                (source & 1) != 0 ? line[source / 2] & 0x0F : line[source / 2] >> 4;
            out[x / 2] |= static_cast<std::uint8_t>((x & 1) != 0 ? code : code << 4);
        }
        for (std::uint32_t copy = 1; copy < scale; ++copy) {
            std::copy(out, out + wideStride, out + copy * wideStride);
        }
    }
    return wide;
}

}  // namespace

std::string EncodePng(const std::uint8_t* pixels, std::uint32_t width, std::uint32_t height,
                      const std::uint32_t (&palette)[16], std::uint32_t scale, int level) {
    std::vector<std::uint8_t> scaled;
    if (scale > 1) {
        scaled = ScaledPixels(pixels, width, height, scale);
        pixels = scaled.data();
        width *= scale;
        height *= scale;
    }
    std::string png("\x89PNG\r\n\x1a\n", 8);

    std::string header;
    PutBigEndian(header, width);
    PutBigEndian(header, height);
    header += '\x04';  // bit depth
    header += '\x03';  // colour type: indexed
    header += '\x00';  // compression: deflate
    header += '\x00';  // filter method
    header += '\x00';  // no interlace
    PutChunk(png, "IHDR", header);

    std::string colours;
    for (const std::uint32_t colour : palette) {
        colours += static_cast<char>((colour >> 16) & 0xFF);
        colours += static_cast<char>((colour >> 8) & 0xFF);
        colours += static_cast<char>(colour & 0xFF);
    }
    PutChunk(png, "PLTE", colours);

    PutChunk(png, "IDAT", DeflatedRows(pixels, (width + 1) / 2, height, level));
    PutChunk(png, "IEND", std::string());
    return png;
}

EncodedOutput EncodePngOutput(const cOutputSource& source) {
    const cCanvas picture = source.Picture();
    return {true,
            EncodePng(picture.Pixels(), 8u * picture.Width(), 8u * picture.Height(), kC64Palette)};
}
