#include "cInflater.h"

#include <algorithm>
#include <new>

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
}

cInflater::~cInflater() { inflateEnd(&stream); }

void cInflater::Restart(bool keepInput) {
    inflateReset(&stream);
    ended = false;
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
        done += room - stream.avail_out;
        switch (status) {
            case Z_OK:
            case Z_BUF_ERROR:  // needs more input, read above
                break;
            case Z_STREAM_END:
                ended = true;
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
