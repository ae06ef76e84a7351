#pragma once
// Little-endian fields of the input formats, read byte by byte, so that a
// reader gives the same answer on machines of either byte order.

#include <cstdint>

// The value of the count bytes (at most 8) at p, least significant first.
inline std::uint64_t LittleEndian(const std::uint8_t* p, int count) {
    std::uint64_t value = 0;
    for (int i = count - 1; i >= 0; --i) {
        value = (value << 8) | p[i];
    }
    return value;
}
