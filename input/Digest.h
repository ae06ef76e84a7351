#pragma once
// SHA-256 (FIPS 180-4) of a run of bytes given in pieces: the fingerprint of
// a compressed input as it was read, set against the file read again.

#include <array>
#include <cstddef>
#include <cstdint>

using Digest = std::array<std::uint8_t, 32>;

class cSha256 {
public:
    cSha256();

    void Add(const std::uint8_t* bytes, std::size_t count);
    // The digest of every byte added; the object is spent afterwards.
    Digest Finish();

private:
    void Block(const std::uint8_t* block);

    std::array<std::uint32_t, 8> state;
    std::array<std::uint8_t, 64> pending{};
    std::size_t pendingCount = 0;
    std::uint64_t total = 0;
};
