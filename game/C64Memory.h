#pragma once
// The C64 memory a reader of the game's data looks at: the bytes of the
// addresses from firstAddress up to end (exclusive), wherever the caller
// holds them (a mapped raw dump, the RAM unpacked from a snapshot). The end
// is held in 64 bits, so a window that runs past $FFFF does not wrap.

#include <cstdint>

struct C64Memory {
    const std::uint8_t* bytes = nullptr;  // the byte of firstAddress
    std::uint32_t firstAddress = 0;
    std::uint64_t end = 0;

    // True when the count bytes from address all lie inside the window.
    bool Covers(std::uint32_t address, std::uint32_t count) const {
        return bytes != nullptr && firstAddress <= address &&
               static_cast<std::uint64_t>(address) + count <= end;
    }

    // The byte of a covered address.
    std::uint8_t At(std::uint32_t address) const { return bytes[address - firstAddress]; }
};
