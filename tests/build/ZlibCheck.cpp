// Checks the zlib that this build links, the one every build of quorvex uses:
// zlib.h and the library both say 1.2.13, and the library computes what zlib
// computes on every platform (the two check sums, and a gzip stream of
// dynamic Huffman blocks inflated to its text, its trailer checked), so that
// a zlib compiled from its source for another processor, C library or
// WebAssembly works, and a build that picks up another zlib fails here.
//
//   quorvex_zlib_check
//
// Prints one line per check; exit status 0 when every check passed, else 1.

#include <zlib.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace {

int failures = 0;

void Check(bool passed, const std::string& what) {
    std::printf("%s  %s\n", passed ? "ok  " : "FAIL", what.c_str());
    if (!passed) {
        ++failures;
    }
}

// The stream's text: forty lines naming the cave's elements, varied enough
// that the compressor chose a dynamic Huffman block.
std::string CaveText() {
    static const char* const kWords[] = {"dirt",    "boulder", "diamond",   "wall",   "steel",
                                         "out-box", "firefly", "butterfly", "amoeba", "space"};
    std::string text;
    for (int i = 0; i < 40; ++i) {
        char line[80];
        std::snprintf(line, sizeof line, "cave %02d: %s %s %s\n", i, kWords[i % 10],
                      kWords[(i * 3) % 10], kWords[(i * 7) % 10]);
        text += line;
    }
    return text;
}

// CaveText() as gzip wrote it at level 9 (no name, no time stamp).
const unsigned char kCaveGzip[] = {
    0x1f, 0x8b, 0x08, 0x00, 0x00, 0x00, 0x00, 0x00, 0x02, 0x03, 0x85, 0xd0, 0xdb, 0x0e, 0x82, 0x30,
    0x0c, 0x06, 0xe0, 0x7b, 0x9f, 0x62, 0x2f, 0x60, 0x62, 0x5b, 0x8f, 0x7d, 0x9b, 0x0d, 0x66, 0x42,
    0x32, 0xc5, 0xe0, 0xf0, 0xf0, 0xf6, 0xa2, 0x2b, 0x90, 0x98, 0xd0, 0xde, 0x8c, 0x84, 0xbf, 0xed,
    0xba, 0xaf, 0xf2, 0x8f, 0xe8, 0x36, 0x1b, 0x76, 0x75, 0xd3, 0xe5, 0xf9, 0x58, 0x55, 0xbf, 0xff,
    0xc0, 0x2e, 0xb4, 0x7d, 0xaa, 0x63, 0xe7, 0x9e, 0x3e, 0x25, 0x17, 0xfa, 0x9c, 0x63, 0x77, 0x4e,
    0x6f, 0xc9, 0xf1, 0xdb, 0xe7, 0x2f, 0xed, 0xb5, 0x76, 0xe7, 0xa6, 0x8b, 0x43, 0xe0, 0xee, 0x39,
    0xc6, 0x24, 0x31, 0x71, 0x69, 0xbb, 0xdf, 0x7c, 0x15, 0xc7, 0x49, 0x92, 0x6d, 0xb9, 0x94, 0x4e,
    0x03, 0x86, 0x33, 0x06, 0x2f, 0xe9, 0x8e, 0x5d, 0xdb, 0xe7, 0x75, 0x68, 0x5f, 0xff, 0x5f, 0x29,
    0xd8, 0xf3, 0x74, 0x63, 0x69, 0x1c, 0xe7, 0x48, 0x7e, 0xe0, 0x79, 0xd9, 0xe9, 0x0d, 0xbf, 0x3d,
    0xa4, 0xe0, 0xc8, 0x63, 0x63, 0x59, 0x43, 0xa6, 0x49, 0x7a, 0xe2, 0x71, 0xe9, 0x69, 0xc8, 0xf7,
    0x25, 0x25, 0x85, 0x05, 0x2e, 0x30, 0xb8, 0x40, 0xe7, 0x02, 0x85, 0x0b, 0x54, 0x2e, 0xb0, 0xb8,
    0xc0, 0xe0, 0x02, 0x8b, 0x0b, 0x54, 0x2e, 0x50, 0xb9, 0x70, 0x81, 0x0b, 0x0d, 0x2e, 0xd4, 0xb9,
    0x50, 0xe1, 0x42, 0x95, 0x0b, 0x2d, 0x2e, 0x34, 0xb8, 0xd0, 0xe2, 0x42, 0x95, 0x0b, 0x55, 0x2e,
    0x5a, 0xe0, 0x22, 0x83, 0x8b, 0x74, 0x2e, 0x52, 0xb8, 0x48, 0xe5, 0x22, 0x8b, 0x8b, 0x0c, 0x2e,
    0xb2, 0xb8, 0x48, 0xe5, 0xa2, 0x25, 0xae, 0x0f, 0xc5, 0xcc, 0xfe, 0x03, 0xbc, 0x04, 0x00, 0x00,
};

// Inflates a whole gzip stream: the zlib status of the last call, and the text.
int Gunzip(std::vector<unsigned char> in, std::string& out) {
    z_stream stream;
    std::memset(&stream, 0, sizeof stream);
    if (inflateInit2(&stream, 16 + MAX_WBITS) != Z_OK) {
        return Z_STREAM_ERROR;
    }
    std::vector<unsigned char> buffer(4096);
    stream.next_in = in.data();
    stream.avail_in = static_cast<uInt>(in.size());
    int status = Z_OK;
    while (status == Z_OK) {
        stream.next_out = buffer.data();
        stream.avail_out = static_cast<uInt>(buffer.size());
        status = inflate(&stream, Z_NO_FLUSH);
        out.append(reinterpret_cast<const char*>(buffer.data()), buffer.size() - stream.avail_out);
    }
    inflateEnd(&stream);
    return status;
}

}  // namespace

int main() {
    Check(std::strcmp(ZLIB_VERSION, "1.2.13") == 0,
          std::string("zlib.h is zlib 1.2.13: ") + ZLIB_VERSION);
    Check(std::strcmp(zlibVersion(), "1.2.13") == 0,
          std::string("the linked library is zlib 1.2.13: ") + zlibVersion());

    const char digits[] = "123456789";
    const uLong crc = crc32(crc32(0L, Z_NULL, 0), reinterpret_cast<const Bytef*>(digits), 9);
    Check(crc == 0xCBF43926UL, "crc32(\"123456789\") is CBF43926");
    const char word[] = "Wikipedia";
    const uLong adler = adler32(adler32(0L, Z_NULL, 0), reinterpret_cast<const Bytef*>(word), 9);
    Check(adler == 0x11E60398UL, "adler32(\"Wikipedia\") is 11E60398");

    const std::vector<unsigned char> gzip(kCaveGzip, kCaveGzip + sizeof kCaveGzip);
    std::string text;
    const int status = Gunzip(gzip, text);
    Check(status == Z_STREAM_END && text == CaveText(),
          "the gzip stream inflates to its text (status " + std::to_string(status) + ", " +
              std::to_string(text.size()) + " bytes)");

    // The trailer's CRC-32 is the first four of its last eight bytes.
    std::vector<unsigned char> damaged = gzip;
    damaged[damaged.size() - 8] ^= 0x01;
    std::string ignored;
    Check(Gunzip(damaged, ignored) == Z_DATA_ERROR,
          "a wrong CRC-32 in the trailer is a data error");

    return failures == 0 ? 0 : 1;
}
