// The program's PNG encoder for the page's build scripts (the icons) and
// the screenshots of the documents: colour codes, one a byte, in a file,
// written as a 16-colour indexed PNG, so that every PNG the project makes
// comes from the one encoder, deflated to the smallest (the pictures are
// made once and downloaded by every visitor). A node build, run by the build.
//
//   quorvex-encode-png CODES WIDTH HEIGHT SCALE PALETTE OUTPUT
//
// PALETTE: the 16 colours as RRGGBB, comma-separated. Exit status 0 when the
// PNG was written, 2 on a wrong command line, 1 when a file fails.

#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <iterator>
#include <string>
#include <vector>

#include "outputs/PngFile.h"

namespace {

bool ReadNumber(const char* text, int base, std::uint32_t& number) {
    char* end = nullptr;
    const unsigned long value = std::strtoul(text, &end, base);
    if (end == text || *end != '\0' || value > 0xFFFFFFFFu) {
        return false;
    }
    number = static_cast<std::uint32_t>(value);
    return true;
}

bool ReadPalette(const std::string& text, std::uint32_t (&palette)[16]) {
    std::size_t at = 0;
    for (std::uint32_t& colour : palette) {
        const std::size_t comma = text.find(',', at);
        const std::string word = text.substr(at, comma == std::string::npos ? comma : comma - at);
        if (word.size() != 6 || !ReadNumber(word.c_str(), 16, colour)) {
            return false;
        }
        at = comma == std::string::npos ? text.size() + 1 : comma + 1;
    }
    return at == text.size() + 1;
}

int Usage() {
    std::cerr << "usage: quorvex-encode-png CODES WIDTH HEIGHT SCALE PALETTE OUTPUT\n"
                 "  PALETTE: 16 colours as RRGGBB, comma-separated\n";
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    std::uint32_t scale = 0;
    std::uint32_t palette[16] = {};
    if (argc != 7 || !ReadNumber(argv[2], 10, width) || !ReadNumber(argv[3], 10, height) ||
        !ReadNumber(argv[4], 10, scale) || !ReadPalette(argv[5], palette) || width == 0 ||
        height == 0 || scale < 1 || scale > kMaxPngScale) {
        return Usage();
    }
    std::ifstream in(argv[1], std::ios::binary);
    const std::vector<char> codes(
        in ? std::istreambuf_iterator<char>(in) : std::istreambuf_iterator<char>(),
        std::istreambuf_iterator<char>());
    if (!in || codes.size() != static_cast<std::size_t>(width) * height) {
        std::cerr << "quorvex-encode-png: " << argv[1] << " does not hold " << width << " x "
                  << height << " codes\n";
        return 1;
    }
    // Two codes a byte, the left one in the high four bits, each row of
    // (width + 1) / 2 bytes.
    const std::size_t stride = (width + 1) / 2;
    std::vector<std::uint8_t> rows(stride * height, 0);
    for (std::size_t i = 0; i < codes.size(); ++i) {
        const std::size_t x = i % width;
        const auto code = static_cast<std::uint8_t>(static_cast<unsigned char>(codes[i]) & 0x0F);
        rows[(i / width) * stride + x / 2] |=
            static_cast<std::uint8_t>((x & 1) != 0 ? code : code << 4);
    }
    const std::string png = EncodePng(rows.data(), width, height, palette, scale, 9);
    std::ofstream out(argv[6], std::ios::binary | std::ios::trunc);
    out.write(png.data(), static_cast<std::streamsize>(png.size()));
    out.close();
    if (!out) {
        std::cerr << "quorvex-encode-png: " << argv[6] << " could not be written\n";
        return 1;
    }
    return 0;
}
