/*
 * Delivers bytes in order from three places: the peeked bytes, then the layer's window, then its
 * pull function. Read and Peek both go through PullSome, and Read alone advances position.
 * cSourceStream feeds a stream from file pieces held in one buffer and lends the unread rest as
 * the window, so the buffer may be refilled only once that window is used up or dropped.
 * cPartStream feeds one from a bounded stretch of another stream.
 */
#include "ByteStream.h"

#include <algorithm>
#include <array>
#include <cstring>

// May return fewer than count, so callers loop until it gives 0, which means the end or a failure.
std::uint64_t ByteStream::PullSome(std::uint8_t* out, std::uint64_t count) {
    if (Failed() || count == 0) {
        return 0;
    }
    if (windowLeft > 0) {
        const auto n = static_cast<std::size_t>(std::min<std::uint64_t>(count, windowLeft));
        if (out != nullptr) {
            std::memcpy(out, window, n);
        }
        window += n;
        windowLeft -= n;
        return n;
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
        // The rest moves to the front because Peek appends behind it: with 32 bytes peeked, a Read
        // of 4 leaves 28 at index 0.
        std::memmove(peeked, peeked + fromPeek, peekedCount);
        done = fromPeek;
    }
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
    // The clamp keeps the pulls below inside the peeked array.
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
    return Peek(&next, 1) == 0;
}

bool ByteStream::OnlyZerosLeft() {
    std::array<std::uint8_t, 4096> piece{};
    for (;;) {
        const std::uint64_t got = Read(piece.data(), piece.size());
        if (!std::all_of(piece.begin(), piece.begin() + static_cast<std::ptrdiff_t>(got),
                         [](std::uint8_t c) { return c == 0; })) {
            return false;
        }
        // A short piece means the end or a failure; Failed() tells which. An empty stream gives
        // true.
        if (got < piece.size()) {
            return true;
        }
    }
}

cSourceStream::cSourceStream(const ByteSource& source) : source(source) {
    stream.pull = Pull;
    stream.layer = this;
}

void cSourceStream::KeepDigest() {
    // Only the first piece has been read, and it is still in the buffer.
    digesting = true;
    // Adds the whole buffer, even bytes already delivered. After a 32-byte peek those 32 go in
    // here, and Fill adds the rest from offset 32 on.
    if (bufferSize > 0) {
        digest.Add(buffer.get(), bufferSize);
    }
}

bool cSourceStream::Fill(std::uint64_t wanted) {
    const std::uint64_t left = source.size - offset;
    // For a large file, a first pull of 32 reads 32 bytes and the next Fill reads 65536, or what
    // is left if less.
    const std::uint64_t piece =
        std::min(offset == 0 ? std::min<std::uint64_t>(wanted, kReadAhead) : kReadAhead, left);
    // The first piece (a peek: all that a raw dump costs) gets a buffer of
    // its own size; the next ones kReadAhead.
    if (bufferCapacity < piece) {
        bufferCapacity = static_cast<std::size_t>(offset == 0 ? piece : kReadAhead);
        buffer.reset(new std::uint8_t[bufferCapacity]);
    }
    bufferSize = 0;
    bufferStart = 0;
    if (!source.ReadAt(offset, buffer.get(), static_cast<std::size_t>(piece))) {
        return false;
    }
    bufferSize = static_cast<std::size_t>(piece);
    offset += piece;
    if (digesting) {
        digest.Add(buffer.get(), bufferSize);
    }
    return true;
}

std::uint64_t cSourceStream::Pull(void* layer, std::uint8_t* out, std::uint64_t count,
                                  std::string& failure) {
    auto& self = *static_cast<cSourceStream*>(layer);
    if (self.bufferStart == self.bufferSize) {
        const std::uint64_t left =
            self.offset < self.source.size ? self.source.size - self.offset : 0;
        if (left == 0) {
            return 0;
        }
        // While digesting, a skip must go through Fill, or the digest would miss the skipped
        // bytes.
        if (out == nullptr && !self.digesting) {
            // A skip past the buffer only moves on.
            const std::uint64_t n = std::min(count, left);
            self.offset += n;
            return n;
        }
        if (!self.Fill(count)) {
            failure = "cannot read the file";
            return 0;
        }
    }
    const auto n = static_cast<std::size_t>(
        std::min<std::uint64_t>(count, self.bufferSize - self.bufferStart));
    if (out != nullptr) {
        std::memcpy(out, self.buffer.get() + self.bufferStart, n);
    }
    // The rest of the piece is the stream's window: the next small reads
    // take it without a call of this function.
    self.stream.window = self.buffer.get() + self.bufferStart + n;
    self.stream.windowLeft = self.bufferSize - self.bufferStart - n;
    // Counts the whole piece as handed over, so the next pull, made when the window is empty,
    // refills the buffer.
    self.bufferStart = self.bufferSize;
    return n;
}

bool cSourceStream::FinishDigest(Digest& result) {
    while (offset < source.size) {
        if (!Fill(kReadAhead)) {
            return false;
        }
    }
    // Fill digested the buffered bytes already. The window is dropped because the loop above may
    // have overwritten what it points at.
    bufferStart = bufferSize;
    stream.windowLeft = 0;
    result = digest.Finish();
    return true;
}

cPartStream::cPartStream(ByteStream& outer, std::uint64_t length) : outer(outer), left(length) {
    stream.pull = Pull;
    stream.layer = this;
    // Peeked bytes of the outer stream are not in its position, and the first Read through it
    // delivers them.
    stream.position = outer.position;
}

std::uint64_t cPartStream::Pull(void* layer, std::uint8_t* out, std::uint64_t count,
                                std::string& failure) {
    auto& self = *static_cast<cPartStream*>(layer);
    // Once left is 0 this reads nothing, and the returned 0 ends the part. If the outer stream
    // ends early, left stays above 0.
    const std::uint64_t got = self.outer.Read(out, std::min(count, self.left));
    self.left -= got;
    if (self.outer.Failed()) {
        failure = self.outer.failure;
    }
    return got;
}

bool DigestFile(const ByteSource& source, Digest& digest) {
    cSourceStream stream(source);
    stream.KeepDigest();
    return stream.FinishDigest(digest);
}
