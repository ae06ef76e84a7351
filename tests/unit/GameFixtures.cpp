/*
 * Unpacks the gzip fixtures built into the tests and gives them as a memory image, map text and
 * game file text. Each is unpacked on first use and kept in a static, so the references stay valid
 * for later calls. Maps built from the image become text through FixtureText, laid out to compare
 * directly with what FixtureMap cuts out.
 */
#include "GameFixtures.h"

#include <zlib.h>

#include <stdexcept>

#include "CaveFixtureBytes.h"

namespace {

std::string Gunzip(const unsigned char* bytes, std::size_t size) {
    z_stream stream{};
    if (inflateInit2(&stream, 16 + MAX_WBITS) != Z_OK) {
        throw std::runtime_error("inflateInit2 failed");
    }
    std::string out;
    stream.next_in = const_cast<unsigned char*>(bytes);
    stream.avail_in = static_cast<uInt>(size);
    int result = Z_OK;
    // Input that ends early makes inflate return Z_BUF_ERROR, which ends the loop and throws below
    // instead of giving a shortened fixture.
    while (result == Z_OK) {
        unsigned char chunk[16384];
        stream.next_out = chunk;
        stream.avail_out = sizeof chunk;
        result = inflate(&stream, Z_NO_FLUSH);
        out.append(reinterpret_cast<const char*>(chunk), sizeof chunk - stream.avail_out);
    }
    inflateEnd(&stream);
    if (result != Z_STREAM_END) {
        throw std::runtime_error("a fixture does not unpack");
    }
    return out;
}

}  // namespace

const std::vector<std::uint8_t>& FixtureImage() {
    static const std::vector<std::uint8_t> image = [] {
        const std::string text = Gunzip(kCavesImageGz, sizeof kCavesImageGz);
        return std::vector<std::uint8_t>(text.begin(), text.end());
    }();
    return image;
}

const std::string& FixtureMaps() {
    static const std::string maps = Gunzip(kCavesMapsGz, sizeof kCavesMapsGz);
    return maps;
}

const std::string& FixtureGameFile() {
    static const std::string game = Gunzip(kCavesGameGz, sizeof kCavesGameGz);
    return game;
}

// The result only points into image, so the vector must outlive it and not be resized.
C64Memory MemoryOf(const std::vector<std::uint8_t>& image) {
    C64Memory memory;
    memory.bytes = image.data();
    memory.firstAddress = 0;
    memory.end = image.size();
    return memory;
}

std::string FixtureMap(const std::string& caveName, unsigned level) {
    const std::string& maps = FixtureMaps();
    const std::string heading = caveName + ", level " + std::to_string(level) + "\n";
    const std::size_t at = maps.find(heading);
    // The heading must start a line; otherwise the result is empty.
    if (at == std::string::npos || (at != 0 && maps[at - 1] != '\n')) {
        return std::string();
    }
    const std::size_t start = at + heading.size();
    // One newline per row, less the last row's, as FixtureText writes it.
    return maps.substr(start, kMapHeight * (kMapWidth + 1) - 1);
}

char FixtureChar(std::uint8_t code) {
    // Codes can share a character: 0x08 and 0x0C both give 'Q', so text comparison cannot tell
    // them apart.
    static const char kChars[0x41] =
        " .wMXYEWQoOqQoOqrrRRddDD???jklmn12345P678?xx????cCbBcCbB@@aa????";
    return code < 0x40 ? kChars[code] : '?';
}

std::string FixtureText(const CaveMap& map) {
    std::string text;
    for (unsigned row = 0; row < kMapHeight; ++row) {
        if (row > 0) {
            text += '\n';
        }
        for (unsigned column = 0; column < kMapWidth; ++column) {
            text += FixtureChar(map[row * kMapWidth + column]);
        }
    }
    return text;
}
