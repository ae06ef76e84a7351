#pragma once
// A run of bytes read from its start to its end, once: a file read in place
// or the output of a layer that unpacks another stream. The readers of the
// snapshot formats take their bytes from it in order, skipping what they do
// not need, so that an unpacked stream is never held whole in memory.
//
// A layer gives the stream its bytes through its pull function. A stream
// that ends early because its bytes are bad (a compressed stream cut short,
// a checksum that does not match, too many unpacked bytes) says why in
// failure; a stream that simply has no more bytes leaves failure empty.

#include <cstddef>
#include <cstdint>
#include <string>

#include "SnapshotSource.h"

struct ByteStream {
    // Delivers up to count bytes into out, or skips them when out is null;
    // returns how many. Fewer than count only at the end of the bytes or on
    // a failure, which it writes into failure.
    using Pull = std::uint64_t (*)(void* layer, std::uint8_t* out, std::uint64_t count,
                                   std::string& failure);

    Pull pull = nullptr;
    void* layer = nullptr;
    // Bytes delivered or skipped so far (peeked bytes not counted).
    std::uint64_t position = 0;
    // Why the bytes ended early; empty while they are good.
    std::string failure;

    // Reads count bytes into out (skips them when out is null); returns how
    // many arrived, fewer only at the end or on a failure.
    std::uint64_t Read(std::uint8_t* out, std::uint64_t count);
    std::uint64_t Skip(std::uint64_t count) { return Read(nullptr, count); }
    // Copies up to count (at most kPeekSize) of the next bytes into out
    // without consuming them; returns how many there are.
    std::size_t Peek(std::uint8_t* out, std::size_t count);
    // True when no byte follows (it peeks one).
    bool AtEnd();
    bool Failed() const { return !failure.empty(); }

    static constexpr std::size_t kPeekSize = 32;

private:
    std::uint64_t PullSome(std::uint8_t* out, std::uint64_t count);

    std::uint8_t peeked[kPeekSize] = {};
    std::size_t peekedCount = 0;
};

// The bytes of a file, from offset 0 to its size, read with the source's
// read function; a skip reads nothing. A read that fails fails the stream
// with "cannot read the file". The source must outlive it.
class cSourceStream {
public:
    explicit cSourceStream(const SnapshotSource& source);
    cSourceStream(const cSourceStream&) = delete;
    cSourceStream& operator=(const cSourceStream&) = delete;
    virtual ~cSourceStream() = default;

    ByteStream& Stream() { return stream; }

private:
    static std::uint64_t Pull(void* layer, std::uint8_t* out, std::uint64_t count,
                              std::string& failure);

    const SnapshotSource& source;
    std::uint64_t offset = 0;
    ByteStream stream;
};

// The next `length` bytes of an outer stream as a stream of their own, which
// ends after them; its position counts on from the outer stream's. A failure
// of the outer stream is its failure. The outer stream must outlive it, and
// is read only through it meanwhile.
class cPartStream {
public:
    cPartStream(ByteStream& outer, std::uint64_t length);
    cPartStream(const cPartStream&) = delete;
    cPartStream& operator=(const cPartStream&) = delete;
    virtual ~cPartStream() = default;

    ByteStream& Stream() { return stream; }
    // The bytes of the part not yet read.
    std::uint64_t Left() const { return left; }

private:
    static std::uint64_t Pull(void* layer, std::uint8_t* out, std::uint64_t count,
                              std::string& failure);

    ByteStream& outer;
    std::uint64_t left;
    ByteStream stream;
};
