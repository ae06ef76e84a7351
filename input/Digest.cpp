/*
 * Hashes 16-byte blocks into two lanes that feed each other and mixes in the length at the end.
 * Add passes full blocks to Step and holds back the 0 to 15 bytes left over, so the way the input
 * is cut into calls does not change the digest. Finish alters the lanes in place and therefore
 * comes once, after the last Add.
 */
#include "Digest.h"

#include <algorithm>
#include <cstring>

#include "LittleEndian.h"

namespace {

constexpr std::uint64_t kMix1 = 0x87c37b91114253d5ULL;
constexpr std::uint64_t kMix2 = 0x4cf5ad432745937fULL;

// n must be 1 to 63: a shift by 64 is undefined.
constexpr std::uint64_t Rotate(std::uint64_t x, int n) { return (x << n) | (x >> (64 - n)); }

// Every bit of the result depends on every bit of x.
constexpr std::uint64_t Avalanche(std::uint64_t x) {
    x ^= x >> 33;
    x *= 0xff51afd7ed558ccdULL;
    x ^= x >> 33;
    x *= 0xc4ceb9fe1a85ec53ULL;
    x ^= x >> 33;
    return x;
}

std::uint64_t Word1(std::uint64_t k) { return Rotate(k * kMix1, 31) * kMix2; }
std::uint64_t Word2(std::uint64_t k) { return Rotate(k * kMix2, 33) * kMix1; }

}  // namespace

void cDigester::Step(const std::uint8_t* block) {
    lane1 ^= Word1(LittleEndian(block, 8));
    lane1 = (Rotate(lane1, 27) + lane2) * 5 + 0x52dce729;
    lane2 ^= Word2(LittleEndian(block + 8, 8));
    // Uses the lane1 just updated, so the order of these lines is part of the digest.
    lane2 = (Rotate(lane2, 31) + lane1) * 5 + 0x38495ab5;
}

void cDigester::Add(const std::uint8_t* bytes, std::size_t count) {
    total += count;
    if (pendingCount > 0) {
        // With 10 bytes pending and 20 arriving, 6 complete a block and the other 14 become the
        // new pending bytes.
        const std::size_t take = std::min(count, pending.size() - pendingCount);
        std::memcpy(pending.data() + pendingCount, bytes, take);
        pendingCount += take;
        bytes += take;
        count -= take;
        if (pendingCount < pending.size()) {
            return;
        }
        Step(pending.data());
        pendingCount = 0;
    }
    for (; count >= pending.size(); bytes += pending.size(), count -= pending.size()) {
        Step(bytes);
    }
    std::memcpy(pending.data(), bytes, count);
    pendingCount = count;
}

Digest cDigester::Finish() {
    // The last bytes, fewer than 16, as two words padded with zeros; the
    // length tells them from the same bytes followed by zeros.
    std::array<std::uint8_t, 16> tail{};
    std::memcpy(tail.data(), pending.data(), pendingCount);
    // The second word exists only from the ninth byte on; exactly 8 bytes touch lane1 alone.
    if (pendingCount > 8) {
        lane2 ^= Word2(LittleEndian(tail.data() + 8, 8));
    }
    if (pendingCount > 0) {
        lane1 ^= Word1(LittleEndian(tail.data(), 8));
    }
    lane1 ^= total;
    lane2 ^= total;
    lane1 += lane2;
    lane2 += lane1;
    lane1 = Avalanche(lane1);
    lane2 = Avalanche(lane2);
    lane1 += lane2;
    lane2 += lane1;
    Digest digest{};
    for (int i = 0; i < 8; ++i) {
        digest[i] = static_cast<std::uint8_t>(lane1 >> (8 * i));
        digest[8 + i] = static_cast<std::uint8_t>(lane2 >> (8 * i));
    }
    return digest;
}
