#include "PngFile.h"

#include <zlib.h>

#include <new>
#include <vector>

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

// The rows, each after its filter byte 0 (none), as one zlib stream.
std::string DeflatedRows(const std::uint8_t* pixels, std::uint32_t stride, std::uint32_t height) {
    std::vector<Bytef> raw;
    raw.reserve(static_cast<std::size_t>(stride + 1) * height);
    for (std::uint32_t row = 0; row < height; ++row) {
        raw.push_back(0);
        const std::uint8_t* first = pixels + static_cast<std::size_t>(row) * stride;
        raw.insert(raw.end(), first, first + stride);
    }
    uLongf size = compressBound(static_cast<uLong>(raw.size()));
    std::vector<Bytef> deflated(size);
    // With the room compressBound gives, deflating fails only for want of
    // memory, as the buffers' allocation would.
    if (compress2(deflated.data(), &size, raw.data(), static_cast<uLong>(raw.size()),
                  Z_BEST_COMPRESSION) != Z_OK) {
        throw std::bad_alloc();
    }
    return std::string(reinterpret_cast<const char*>(deflated.data()), size);
}

}  // namespace

std::string EncodePng(const std::uint8_t* pixels, std::uint32_t width, std::uint32_t height,
                      const std::uint32_t (&palette)[16]) {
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

    PutChunk(png, "IDAT", DeflatedRows(pixels, (width + 1) / 2, height));
    PutChunk(png, "IEND", std::string());
    return png;
}
