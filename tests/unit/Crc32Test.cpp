// The gzip member's CRC with runs of zeros taken in at once gives zlib's
// crc32 for any bytes: runs shorter and longer than those it takes in at
// once, at any alignment, and the bytes given in two pieces cut anywhere.
#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <vector>

#include <zlib.h>

#include "filters/Crc32.h"

namespace {

std::uint32_t ZlibCrc(std::uint32_t crc, const std::vector<std::uint8_t>& bytes) {
    return static_cast<std::uint32_t>(crc32(crc, bytes.data(), static_cast<uInt>(bytes.size())));
}

// Bytes of a small generator, none zero, with zero runs of the lengths
// given, each after `gap` other bytes.
std::vector<std::uint8_t> WithZeroRuns(const std::vector<std::size_t>& runs, std::size_t gap) {
    std::vector<std::uint8_t> bytes;
    std::uint32_t state = 12345;
    for (const std::size_t run : runs) {
        for (std::size_t i = 0; i < gap; ++i) {
            state = state * 1103515245u + 12345u;
            bytes.push_back(static_cast<std::uint8_t>((state >> 16) | 1u));
        }
        bytes.insert(bytes.end(), run, 0);
    }
    return bytes;
}

}  // namespace

TEST(Crc32, CheckValueOfTheDigits) {
    const std::uint8_t digits[] = {'1', '2', '3', '4', '5', '6', '7', '8', '9'};
    EXPECT_EQ(Crc32(0, digits, sizeof digits), 0xCBF43926u);
    EXPECT_EQ(Crc32(0, digits, 0), 0u);
}

TEST(Crc32, GivesZlibsCrcWithZeroRunsOfAnyLengthAndPlace) {
    struct Case {
        const char* what;
        std::vector<std::uint8_t> bytes;
    };
    const std::vector<Case> cases = {
        {"no zeros", WithZeroRuns({0}, 1000)},
        {"only zeros, shorter than a long run", std::vector<std::uint8_t>(255, 0)},
        {"only zeros, a long run", std::vector<std::uint8_t>(256, 0)},
        {"only zeros, 64 KiB + 3", std::vector<std::uint8_t>(65539, 0)},
        {"runs about the long run's length, unaligned", WithZeroRuns({255, 256, 257, 263}, 3)},
        {"long runs after odd gaps", WithZeroRuns({1000, 70000, 300, 4097}, 13)},
        {"short runs only", WithZeroRuns({1, 7, 8, 9, 64, 200}, 5)},
        {"ends inside a run of a few zeros", WithZeroRuns({600, 5}, 2)},
    };
    for (const Case& c : cases) {
        for (const std::uint32_t start : {0u, 0xDEADBEEFu}) {
            EXPECT_EQ(Crc32(start, c.bytes.data(), c.bytes.size()), ZlibCrc(start, c.bytes))
                << c.what << ", from " << start;
        }
    }
}

TEST(Crc32, TwoPiecesGiveTheCrcOfTheWhole) {
    const std::vector<std::uint8_t> bytes = WithZeroRuns({300, 2, 700}, 9);
    const std::uint32_t whole = ZlibCrc(0, bytes);
    for (std::size_t cut = 0; cut <= bytes.size(); cut += 7) {
        const std::uint32_t first = Crc32(0, bytes.data(), cut);
        EXPECT_EQ(Crc32(first, bytes.data() + cut, bytes.size() - cut), whole) << "cut at " << cut;
    }
}
