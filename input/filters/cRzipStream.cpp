/*
 * Unpacks a file of separately compressed chunks into one stream and holds the header's sizes
 * against what zlib really produces. Open reads the header first, since Pull's limits come from
 * it. Pull then loops: NextChunk confines the inflater to one chunk's bytes, Unpack fills the
 * buffer, and EndChunk closes the chunk so that the next round opens another. A null chunk means
 * that none is open; produced runs over the whole file, chunkProduced over one chunk.
 */
#include "cRzipStream.h"

#include <algorithm>
#include <cstring>

#include "LittleEndian.h"
#include "UnpackLimits.h"

namespace {

constexpr char kMagic[] = "#RZIPv\x01#";
constexpr std::size_t kMagicSize = sizeof kMagic - 1;  // 8
constexpr std::size_t kHeaderSize = kMagicSize + 4 + 8;

std::string Bad(const char* what) { return std::string(kBadData) + " (" + what + ")"; }

}  // namespace

bool cRzipStream::IsRzip(const std::uint8_t* start, std::size_t have) {
    return have >= kMagicSize && std::memcmp(start, kMagic, kMagicSize) == 0;
}

std::unique_ptr<cFilterStream> cRzipStream::Open(ByteStream& file, std::string& reason) {
    auto rzip = std::make_unique<cRzipStream>(file);
    if (!rzip->ReadHeader(reason)) {
        return nullptr;
    }
    return rzip;
}

cRzipStream::cRzipStream(ByteStream& file) : file(file) {
    stream.pull = Pull;
    stream.layer = this;
}

bool cRzipStream::ReadHeader(std::string& reason) {
    std::uint8_t header[kHeaderSize] = {};
    if (file.Read(header, kHeaderSize) < kHeaderSize) {
        reason = file.Failed() ? file.failure : kCutShort;
        return false;
    }
    chunkSize = static_cast<std::uint32_t>(LittleEndian(header + kMagicSize, 4));
    total = LittleEndian(header + kMagicSize + 4, 8);
    if (chunkSize == 0) {
        reason = Bad("a chunk size of 0");
        return false;
    }
    if (total > kMaxUnpacked) {
        reason = kTooLarge;
        return false;
    }
    return true;
}

// The zlib stream has to use up its chunk exactly: Left counts chunk bytes not yet read, Leftover
// those read but not used by zlib. Refusing a chunk without output means that each accepted one
// brings produced nearer to total.
bool cRzipStream::EndChunk(std::string& failure) {
    if (chunkProduced == 0) {
        failure = Bad("a chunk that unpacks to nothing");
    } else if (chunk->Left() > 0 || inflater.Leftover() > 0) {
        failure = Bad("a chunk's stream ends before its length");
    }
    chunk.reset();
    return failure.empty();
}

bool cRzipStream::NextChunk(std::string& failure) {
    // Tested before a length is read, so a total of 0 needs no chunk at all, but the file must
    // then end right after the header.
    if (produced == total) {
        if (!file.AtEnd()) {
            failure = file.Failed() ? file.failure : Bad("more chunks than its size");
        }
        return false;
    }
    std::uint8_t length[4] = {};
    if (file.Read(length, 4) < 4) {
        failure = file.Failed() ? file.failure : kCutShort;
        return false;
    }
    const std::uint64_t compressed = LittleEndian(length, 4);
    if (compressed == 0) {
        failure = Bad("an empty chunk");
        return false;
    }
    chunk = std::make_unique<cPartStream>(file, compressed);
    inflater.Restart(false);
    chunkProduced = 0;
    return true;
}

std::uint64_t cRzipStream::Pull(void* layer, std::uint8_t* out, std::uint64_t count,
                                std::string& failure) {
    auto& self = *static_cast<cRzipStream*>(layer);
    std::uint64_t done = 0;
    while (done < count && failure.empty()) {
        if (self.chunk == nullptr && !self.NextChunk(failure)) {
            break;
        }
        // One byte past what the chunk may give tells that it gives more.
        const std::uint64_t allowed = std::min<std::uint64_t>(self.chunkSize - self.chunkProduced,
                                                              self.total - self.produced);
        // With chunkSize 100, total 250 and produced 200, a third chunk starts with allowed 50, so
        // room is at most 51 and a 51st byte is refused. The extra byte is also needed when
        // allowed is 0: without room Unpack would return at once, and zlib could not reach the end
        // of the chunk's stream.
        const std::uint64_t room = std::min(count - done, allowed + 1);
        const std::uint64_t got = self.inflater.Unpack(
            self.chunk->Stream(), out == nullptr ? nullptr : out + done, room, failure);
        done += got;
        self.produced += got;
        self.chunkProduced += got;
        if (got > allowed) {
            failure = Bad(self.produced > self.total ? "more bytes than its size"
                                                     : "a chunk larger than its chunk size");
        } else if (self.inflater.Ended() && !self.EndChunk(failure)) {
            break;
        }
    }
    return done;
}
