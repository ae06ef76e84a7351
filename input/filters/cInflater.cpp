/*
 * Drives zlib's inflate from a fixed input buffer and, for gzip members, takes the checksum work
 * away from zlib partway. Unpack refills the buffer, inflates into the caller's memory or scratch,
 * and calls TakeOverCheck after each call that does not end the stream. After the takeover zlib no
 * longer compares the trailer, so CheckTrailer has to, with the help of bytes that Remember saved
 * from earlier buffers. Restart gives the check back to zlib for the next member.
 */
#include "cInflater.h"

#include <algorithm>
#include <new>

#include "Crc32.h"
#include "LittleEndian.h"
#include "UnpackLimits.h"

namespace {

// zlib's window of 32 KiB; 16 more asks for the gzip wrapper.
constexpr int kWindowBits = 15;

}  // namespace

cInflater::cInflater(Wrapper wrapper) {
    const int bits = wrapper == gzipWrapper ? kWindowBits + 16 : kWindowBits;
    if (inflateInit2(&stream, bits) != Z_OK) {
        throw std::bad_alloc();
    }
    gzip = wrapper == gzipWrapper;
    if (gzip) {
        inflateGetHeader(&stream, &header);
    }
}

cInflater::~cInflater() { inflateEnd(&stream); }

void cInflater::Restart(bool keepInput) {
    inflateReset(&stream);
    ended = false;
    if (gzip) {
        // zlib checks the next member's header (and its CRC) itself again.
        inflateValidate(&stream, 1);
        // inflateReset forgets the header it was given, so it is registered again; otherwise
        // TakeOverCheck would not see done turn 1 for this member.
        header = gz_header{};
        inflateGetHeader(&stream, &header);
        ownCheck = false;
    }
    if (!keepInput) {
        stream.next_in = nullptr;
        stream.avail_in = 0;
    }
}

std::uint64_t cInflater::Unpack(ByteStream& from, std::uint8_t* out, std::uint64_t count,
                                std::string& failure) {
    std::uint64_t done = 0;
    while (done < count && !ended) {
        if (stream.avail_in == 0) {
            // The buffer is used up and about to be overwritten, so its last bytes are saved
            // first: the trailer may begin in them. A null next_in means that there is nothing to
            // save.
            if (stream.next_in != nullptr) {
                Remember(input.data(), static_cast<std::size_t>(stream.next_in - input.data()));
            }
            const std::uint64_t got = from.Read(input.data(), input.size());
            if (from.Failed()) {
                failure = from.failure;
                return done;
            }
            if (got == 0) {
                failure = kCutShort;
                return done;
            }
            stream.next_in = input.data();
            stream.avail_in = static_cast<uInt>(got);
        }
        std::uint8_t* target = out == nullptr ? scratch.data() : out + done;
        const std::uint64_t most = out == nullptr ? scratch.size() : 0x40000000;
        const auto room = static_cast<uInt>(std::min(count - done, most));
        stream.next_out = target;
        stream.avail_out = room;
        const int status = inflate(&stream, Z_NO_FLUSH);
        const std::uint32_t made = room - stream.avail_out;
        done += made;
        // This has to come before TakeOverCheck. In the call that leads to the takeover, zlib's
        // CRC already covers the bytes just made, and adding them here as well would count them
        // twice.
        if (ownCheck) {
            crc = Crc32(crc, target, made);
        }
        switch (status) {
            case Z_OK:
            case Z_BUF_ERROR:  // needs more input, read above
                TakeOverCheck();
                break;
            case Z_STREAM_END:
                ended = true;
                // A member that ends in the same call that completes its header never reaches the
                // takeover; zlib has then checked its trailer itself.
                if (ownCheck && !CheckTrailer(failure)) {
                    return done;
                }
                break;
            case Z_MEM_ERROR:
                throw std::bad_alloc();
            default:
                failure = std::string(kBadData) + " (" +
                          (stream.msg != nullptr   ? stream.msg
                           : status == Z_NEED_DICT ? "it needs a preset dictionary"
                                                   : "unknown error") +
                          ")";
                return done;
        }
    }
    return done;
}

void cInflater::TakeOverCheck() {
    if (gzip && !ownCheck && header.done == 1) {
        // zlib's CRC so far (in adler) covers every byte it has made.
        crc = static_cast<std::uint32_t>(stream.adler);
        inflateValidate(&stream, 0);
        ownCheck = true;
    }
}

// A count of 3 shifts recent left by 3, which keeps its newest 5 bytes, and puts the 3 new ones at
// the end; a count of 8 or more replaces all of it.
void cInflater::Remember(const std::uint8_t* bytes, std::size_t count) {
    const std::size_t take = std::min(count, recent.size());
    std::copy(recent.begin() + static_cast<std::ptrdiff_t>(take), recent.end(), recent.begin());
    std::copy(bytes + count - take, bytes + count,
              recent.end() - static_cast<std::ptrdiff_t>(take));
}

bool cInflater::CheckTrailer(std::string& failure) const {
    // zlib has read the trailer (CRC, then length) as the stream's last 8
    // bytes, right before next_in; those of them not in input are in recent.
    std::array<std::uint8_t, 8> trailer{};
    // With 3 bytes of this buffer used, here is 3 and before is 5: the newest 5 bytes of recent
    // come first, then the 3 before next_in.
    const auto used = static_cast<std::size_t>(stream.next_in - input.data());
    const std::size_t here = std::min(used, trailer.size());
    const std::size_t before = trailer.size() - here;
    std::copy(recent.end() - static_cast<std::ptrdiff_t>(before), recent.end(), trailer.begin());
    std::copy(stream.next_in - here, stream.next_in,
              trailer.begin() + static_cast<std::ptrdiff_t>(before));
    const char* wrong = nullptr;
    // The trailer holds the length modulo 2^32, hence the mask; total_out starts again at 0 with
    // inflateReset, so it counts this member alone.
    if (LittleEndian(trailer.data(), 4) != crc) {
        wrong = "incorrect data check";
    } else if (LittleEndian(trailer.data() + 4, 4) != (stream.total_out & 0xFFFFFFFFu)) {
        wrong = "incorrect length check";
    }
    if (wrong != nullptr) {
        failure = std::string(kBadData) + " (" + wrong + ")";
        return false;
    }
    return true;
}
