#pragma once
// The C64's 64 KiB as far as the dump covers them, copied out of it once:
// the cave table is read from the copy only.

#include <cstdint>

struct RamImage {
    std::uint8_t bytes[0x10000] = {};
    std::uint32_t first = 0;  // the addresses the dump covers: first to end, exclusive
    std::uint32_t end = 0;

    bool Covers(std::uint32_t address, std::uint32_t count) const {
        return first <= address && address + count <= end;
    }
};
