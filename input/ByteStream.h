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

#include <memory>

#include "ByteSource.h"
#include "Digest.h"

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
    // Bytes the layer has made ready: delivered before its pull is asked
    // again (a layer that reads ahead sets them; the pull is then asked only
    // once they are used up).
    const std::uint8_t* window = nullptr;
    std::size_t windowLeft = 0;

    // Reads count bytes into out (skips them when out is null); returns how
    // many arrived, fewer only at the end or on a failure.
    std::uint64_t Read(std::uint8_t* out, std::uint64_t count);
    std::uint64_t Skip(std::uint64_t count) { return Read(nullptr, count); }
    // Copies up to count (at most kPeekSize) of the next bytes into out
    // without consuming them; returns how many there are.
    std::size_t Peek(std::uint8_t* out, std::size_t count);
    // True when no byte follows (it peeks one).
    bool AtEnd();
    // Whether every byte left is zero (reads them all): padding.
    bool OnlyZerosLeft();
    bool Failed() const { return !failure.empty(); }

    static constexpr std::size_t kPeekSize = 32;

private:
    std::uint64_t PullSome(std::uint8_t* out, std::uint64_t count);

    std::uint8_t peeked[kPeekSize] = {};
    std::size_t peekedCount = 0;
};

// The bytes of a file, from offset 0 to its size, read with the source's
// read function. The first read is of what the first pull asks for (the
// reader's peek at the formats' signatures: all a raw dump costs); after it
// the file is read ahead in pieces of kReadAhead, so that a chain of small
// headers costs few reads. A skip past the bytes read ahead reads nothing,
// unless the stream keeps a digest, which takes in every byte in order. A
// read that fails fails the stream with "cannot read the file". The source
// must outlive it.
class cSourceStream {
public:
    explicit cSourceStream(const ByteSource& source);
    cSourceStream(const cSourceStream&) = delete;
    cSourceStream& operator=(const cSourceStream&) = delete;
    virtual ~cSourceStream() = default;

    ByteStream& Stream() { return stream; }

    // From now on every byte read goes into a digest, from the file's first
    // (only after the first read, the peek); skips then read the bytes.
    void KeepDigest();
    // Reads the rest of the file into the digest and gives it: the digest
    // of the file's bytes from 0 to its size as they were read, or false
    // when they could not all be read.
    bool FinishDigest(Digest& digest);

    static constexpr std::size_t kReadAhead = 64 * 1024;

private:
    static std::uint64_t Pull(void* layer, std::uint8_t* out, std::uint64_t count,
                              std::string& failure);
    // Reads the next piece of the file into the buffer; false on a failure.
    bool Fill(std::uint64_t wanted);

    const ByteSource& source;
    std::uint64_t offset = 0;  // of the first byte not yet in the buffer
    // The bytes read, never cleared: only those are ever delivered.
    std::unique_ptr<std::uint8_t[]> buffer;
    std::size_t bufferCapacity = 0;
    std::size_t bufferSize = 0;   // the bytes read into it
    std::size_t bufferStart = 0;  // the next byte of the buffer to deliver
    bool digesting = false;
    cDigester digest;
    ByteStream stream;
};

// The digest of the file's bytes from 0 to its size, read in pieces of
// cSourceStream::kReadAhead; false when they cannot all be read.
bool DigestFile(const ByteSource& source, Digest& digest);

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
