#include "Crc32.h"

#include <array>
#include <cstring>

#include <zlib.h>

namespace {

// The CRC's polynomial with its bits reversed: bit 31 holds the
// coefficient of x^0, bit 0 that of x^31, as the register holds them.
constexpr std::uint32_t kPolynomial = 0xEDB88320u;

// Zero runs shorter than this go through crc32 with the bytes around them:
// taking one in costs a few multiplications.
constexpr std::size_t kLongRun = 256;

// a times b modulo the polynomial, both in the register's bit order.
constexpr std::uint32_t Multiply(std::uint32_t a, std::uint32_t b) {
    std::uint32_t product = 0;
    for (int power = 0; power < 32; ++power) {
        if ((a & (0x80000000u >> power)) != 0) {
            product ^= b;
        }
        b = (b & 1u) != 0 ? (b >> 1) ^ kPolynomial : b >> 1;  // b times x
    }
    return product;
}

// x^(8 * 2^k) modulo the polynomial: what 2^k zero bytes multiply the
// register by.
constexpr std::array<std::uint32_t, 64> ZeroBytePowers() {
    std::array<std::uint32_t, 64> powers{};
    powers[0] = 0x80000000u >> 8;  // x^8: one zero byte
    for (std::size_t k = 1; k < powers.size(); ++k) {
        powers[k] = Multiply(powers[k - 1], powers[k - 1]);
    }
    return powers;
}
constexpr std::array<std::uint32_t, 64> kZeroBytePowers = ZeroBytePowers();

// The CRC after count more zero bytes. crc32 keeps its register inverted
// between calls; a zero byte only multiplies the register by x^8.
std::uint32_t AfterZeros(std::uint32_t crc, std::uint64_t count) {
    std::uint32_t factor = 0x80000000u;  // x^0
    for (std::size_t k = 0; count != 0; ++k, count >>= 1) {
        if ((count & 1u) != 0) {
            factor = Multiply(factor, kZeroBytePowers[k]);
        }
    }
    return ~Multiply(~crc, factor);
}

std::uint32_t ByteWise(std::uint32_t crc, const std::uint8_t* bytes, std::size_t count) {
    return static_cast<std::uint32_t>(crc32(crc, bytes, static_cast<uInt>(count)));
}

bool ZeroWord(const std::uint8_t* at) {
    std::uint64_t word = 0;
    std::memcpy(&word, at, sizeof word);
    return word == 0;
}

// Whether the 32 bytes at `at` are all zero.
bool ZeroWords(const std::uint8_t* at) {
    std::uint64_t words[4] = {};
    std::memcpy(words, at, sizeof words);
    return (words[0] | words[1] | words[2] | words[3]) == 0;
}

}  // namespace

std::uint32_t Crc32(std::uint32_t crc, const std::uint8_t* bytes, std::size_t count) {
    // crc32 takes at most 4 GiB - 1 bytes a call.
    constexpr std::size_t kMostAtOnce = 0x40000000;
    while (count > kMostAtOnce) {
        crc = Crc32(crc, bytes, kMostAtOnce);
        bytes += kMostAtOnce;
        count -= kMostAtOnce;
    }
    const std::uint8_t* const end = bytes + count;
    const std::uint8_t* pending = bytes;  // the first byte not yet in crc
    const std::uint8_t* at = bytes;
    while (end - at >= 8) {
        if (!ZeroWord(at)) {
            at += 8;
            continue;
        }
        const std::uint8_t* const run = at;
        while (end - at >= 32 && ZeroWords(at)) {
            at += 32;
        }
        while (end - at >= 8 && ZeroWord(at)) {
            at += 8;
        }
        while (at < end && *at == 0) {
            ++at;
        }
        const auto length = static_cast<std::size_t>(at - run);
        if (length >= kLongRun) {
            crc =
                AfterZeros(ByteWise(crc, pending, static_cast<std::size_t>(run - pending)), length);
            pending = at;
        }
    }
    return ByteWise(crc, pending, static_cast<std::size_t>(end - pending));
}
