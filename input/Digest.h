#pragma once
// A 128-bit digest of a run of bytes given in pieces: the fingerprint of a
// compressed input as it was read, set against the file read again. Two
// 64-bit lanes take in 16 bytes a step by multiplication and rotation, and a
// final avalanche mixes the length into both, so that any change of the
// bytes (one bit, two pieces swapped, a piece of another state) changes the
// digest but for a chance of 2^-128. It guards against a file changed under
// the run, not against one made to collide.

#include <array>
#include <cstddef>
#include <cstdint>

using Digest = std::array<std::uint8_t, 16>;

class cDigester {
public:
    void Add(const std::uint8_t* bytes, std::size_t count);
    // The digest of every byte added; the object is spent afterwards.
    Digest Finish();

private:
    void Step(const std::uint8_t* block);

    std::uint64_t lane1 = 0;
    std::uint64_t lane2 = 0;
    std::array<std::uint8_t, 16> pending{};
    std::size_t pendingCount = 0;
    std::uint64_t total = 0;
};
