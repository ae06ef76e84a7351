/*
 * Serves bytes in order from a small peek buffer and, behind it, a layer's pull function. Peek
 * fills the buffer, Read empties it before pulling more, and only Read moves position. The source
 * layer takes its bytes from a file, while the part layer reads through another ByteStream, so
 * streams can be stacked.
 */
#include "ByteStream.h"

#include <algorithm>
#include <cstring>

std::uint64_t ByteStream::PullSome(std::uint8_t* out, std::uint64_t count) {
    // After a failure the layer is not called again, so the first reason stays.
    if (Failed() || count == 0) {
        return 0;
    }
    return pull(layer, out, count, failure);
}

std::uint64_t ByteStream::Read(std::uint8_t* out, std::uint64_t count) {
    std::uint64_t done = 0;
    const auto fromPeek = static_cast<std::size_t>(std::min<std::uint64_t>(peekedCount, count));
    if (fromPeek > 0) {
        if (out != nullptr) {
            std::memcpy(out, peeked, fromPeek);
        }
        peekedCount -= fromPeek;
        // Moves the unread rest to the front, where Peek appends. After a peek of 13, a read of 21
        // takes those 13 and pulls 8.
        std::memmove(peeked, peeked + fromPeek, peekedCount);
        done = fromPeek;
    }
    // A layer may deliver less than asked before its end; only 0 stops the loop.
    while (done < count) {
        const std::uint64_t got = PullSome(out == nullptr ? nullptr : out + done, count - done);
        if (got == 0) {
            break;
        }
        done += got;
    }
    position += done;
    return done;
}

std::size_t ByteStream::Peek(std::uint8_t* out, std::size_t count) {
    count = std::min(count, kPeekSize);
    while (peekedCount < count) {
        const std::uint64_t got = PullSome(peeked + peekedCount, count - peekedCount);
        if (got == 0) {
            break;
        }
        peekedCount += static_cast<std::size_t>(got);
    }
    const std::size_t have = std::min(count, peekedCount);
    std::memcpy(out, peeked, have);
    return have;
}

bool ByteStream::AtEnd() {
    std::uint8_t next = 0;
    // Also true after a failure with nothing buffered; Failed() tells the two apart.
    return Peek(&next, 1) == 0;
}

cSourceStream::cSourceStream(const SnapshotSource& source) : source(source) {
    stream.pull = Pull;
    stream.layer = this;
}

std::uint64_t cSourceStream::Pull(void* layer, std::uint8_t* out, std::uint64_t count,
                                  std::string& failure) {
    auto& self = *static_cast<cSourceStream*>(layer);
    const std::uint64_t size = self.source.size;
    const std::uint64_t left = self.offset < size ? size - self.offset : 0;
    // Reads go in pieces of at most 1 MiB, so that a count fits any read
    // function; a skip only moves on.
    constexpr std::uint64_t kLargestRead = 1 << 20;
    std::uint64_t n = std::min(count, left);
    if (out != nullptr) {
        n = std::min(n, kLargestRead);
        // A failed read leaves offset where it was.
        if (n > 0 && !self.source.ReadAt(self.offset, out, static_cast<std::size_t>(n))) {
            failure = "cannot read the file";
            return 0;
        }
    }
    self.offset += n;
    return n;
}

cPartStream::cPartStream(ByteStream& outer, std::uint64_t length) : outer(outer), left(length) {
    stream.pull = Pull;
    stream.layer = this;
    // Peeked bytes of the outer stream are not in its position, but its Read delivers them first,
    // so both agree.
    stream.position = outer.position;
}

std::uint64_t cPartStream::Pull(void* layer, std::uint8_t* out, std::uint64_t count,
                                std::string& failure) {
    auto& self = *static_cast<cPartStream*>(layer);
    // At left 0 this reads nothing, which ends the part. Peeking into the part already consumes
    // outer bytes and lowers left.
    const std::uint64_t got = self.outer.Read(out, std::min(count, self.left));
    self.left -= got;
    if (self.outer.Failed()) {
        failure = self.outer.failure;
    }
    return got;
}
