#pragma once
// One zlib inflate stream (a gzip member or a zlib stream) over the bytes of
// an input stream, unpacked a piece at a time into the caller's buffer or
// into a scratch buffer that is thrown away: the unpacking of the gzip and
// rzip layers, which never hold more than their buffers.

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>

#include <zlib.h>

#include "ByteStream.h"

class cInflater {
public:
    enum Wrapper { gzipWrapper, zlibWrapper };

    // Raises std::bad_alloc when zlib cannot get the memory for its state.
    explicit cInflater(Wrapper wrapper);
    cInflater(const cInflater&) = delete;
    cInflater& operator=(const cInflater&) = delete;
    virtual ~cInflater();

    // Unpacks up to count bytes of the stream, read from input as needed,
    // into out (discarded when out is null); returns how many. Fewer than
    // count at the stream's end (Ended), or on a failure, whose reason it
    // writes into failure: "cut short" when input ends first, "bad
    // compressed data (...)" with zlib's words for bad bytes or a checksum
    // that does not match, or input's own failure.
    std::uint64_t Unpack(ByteStream& input, std::uint8_t* out, std::uint64_t count,
                         std::string& failure);
    bool Ended() const { return ended; }

    // Starts the next stream. With keepInput the input bytes read but not
    // used by the stream that ended are its start (the next gzip member);
    // without, they are dropped.
    void Restart(bool keepInput);
    // The input bytes read but not used by the stream that ended.
    std::size_t Leftover() const { return stream.avail_in; }
    const std::uint8_t* LeftoverBytes() const { return stream.next_in; }

private:
    // For a gzip member: once zlib has read its header, the member's CRC is
    // taken over from zlib (Crc32 takes in runs of zeros at once), and
    // checked with the length against the member's last 8 bytes at its end.
    void TakeOverCheck();
    void Remember(const std::uint8_t* bytes, std::size_t count);
    // Checks the member that just ended; false, with zlib's words, when its
    // CRC or length does not match.
    bool CheckTrailer(std::string& failure) const;

    z_stream stream{};
    bool ended = false;
    bool gzip = false;
    gz_header header{};
    bool ownCheck = false;
    std::uint32_t crc = 0;
    // The last 8 input bytes before those now in input, oldest first.
    std::array<std::uint8_t, 8> recent{};
    // Never cleared: zlib reads only what was read into input, and scratch
    // is only written.
    std::array<std::uint8_t, 16384> input;
    std::array<std::uint8_t, 16384> scratch;
};
