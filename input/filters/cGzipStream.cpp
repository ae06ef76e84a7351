/*
 * Joins a chain of gzip members into one stream, with one size limit over them all. Pull, set as
 * the stream's source of bytes, has the inflater fill the buffer and, once a member has ended,
 * asks NextMember whether another begins. The inflater reads ahead in blocks, so what follows a
 * member lies first in its leftover and then in the file, and has to be looked at in that order.
 */
#include "cGzipStream.h"

#include <algorithm>

#include "UnpackLimits.h"

namespace {

constexpr std::uint8_t kMagic[2] = {0x1F, 0x8B};

}  // namespace

bool cGzipStream::IsGzip(const std::uint8_t* start, std::size_t have) {
    return have >= 2 && start[0] == kMagic[0] && start[1] == kMagic[1];
}

std::unique_ptr<cFilterStream> cGzipStream::Open(ByteStream& file, std::string& /*reason*/) {
    return std::make_unique<cGzipStream>(file);
}

cGzipStream::cGzipStream(ByteStream& file) : file(file) {
    stream.pull = Pull;
    stream.layer = this;
}

bool cGzipStream::NextMember(std::string& failure) {
    std::uint8_t next[2] = {};
    // The two bytes may straddle the inflater's buffer: with 1 byte left over, have is 1 and one
    // more is peeked from the file behind it.
    std::size_t have = std::min<std::size_t>(inflater.Leftover(), 2);
    std::copy(inflater.LeftoverBytes(), inflater.LeftoverBytes() + have, next);
    if (have < 2) {
        // Only peeked: the bytes stay in the file's stream for the inflater.
        have += file.Peek(next + have, 2 - have);
    }
    if (file.Failed()) {
        failure = file.failure;
        return false;
    }
    if (have == 0) {
        return false;
    }
    const bool member = have == 2 && next[0] == kMagic[0] && next[1] == kMagic[1];
    if (!member) {
        const bool padding = next[0] == 0 && OnlyZerosLeft();
        // OnlyZerosLeft reads on in the file, so a read error may first show up here; it is
        // reported in place of the bad-data text.
        if (file.Failed()) {
            failure = file.failure;
        } else if (!padding) {
            failure =
                std::string(kBadData) + " (other bytes after the end of the compressed stream)";
        }
        return false;
    }
    inflater.Restart(true);
    return true;
}

bool cGzipStream::OnlyZerosLeft() {
    const std::uint8_t* left = inflater.LeftoverBytes();
    if (!std::all_of(left, left + inflater.Leftover(), [](std::uint8_t c) { return c == 0; })) {
        return false;
    }
    return file.OnlyZerosLeft();
}

std::uint64_t cGzipStream::Pull(void* layer, std::uint8_t* out, std::uint64_t count,
                                std::string& failure) {
    auto& self = *static_cast<cGzipStream*>(layer);
    std::uint64_t done = 0;
    while (done < count && failure.empty()) {
        if (self.inflater.Ended() && !self.NextMember(failure)) {
            break;
        }
        // One byte past the limit tells that the stream goes on beyond it.
        const std::uint64_t room = std::min(count - done, kMaxUnpacked + 1 - self.produced);
        const std::uint64_t got =
            self.inflater.Unpack(self.file, out == nullptr ? nullptr : out + done, room, failure);
        done += got;
        self.produced += got;
        if (self.produced > kMaxUnpacked) {
            failure = kTooLarge;
        }
    }
    return done;
}
