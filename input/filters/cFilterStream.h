#pragma once
// The face every filter shows the input reader: the bytes it unpacks from
// the stream below it (its upstream), as a stream of their own. A filter
// is opened by its row's function over the stream on top of the reader's
// stack and stays on the stack while the layers above it read; it knows
// nothing of the reader.

#include "ByteStream.h"

class cFilterStream {
public:
    cFilterStream() = default;
    cFilterStream(const cFilterStream&) = delete;
    cFilterStream& operator=(const cFilterStream&) = delete;
    virtual ~cFilterStream() = default;

    // The unpacked bytes.
    virtual ByteStream& Stream() = 0;
};
