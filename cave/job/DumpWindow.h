#pragma once
// The C64 addresses that the input file supplies after its first origin
// bytes: from base_addr up to end (exclusive). The end is held in 64 bits:
// an address past $FFFF does not wrap to $0000, and the end of a window over
// a file of nearly 4 GiB that starts above $0000 does not wrap to 0.

#include <cstdint>

struct DumpWindow {
    const std::uint8_t* bytes = nullptr;  // file offset 0 of the mapped input
    std::uint16_t origin = 0;
    std::uint16_t base_addr = 0;
    std::uint64_t end = 0;

    // True when the count bytes from address all lie inside the window.
    bool Covers(std::uint32_t address, std::uint32_t count) const {
        return base_addr <= address && static_cast<std::uint64_t>(address) + count <= end;
    }

    // The byte of a covered address.
    const std::uint8_t* PointerAt(std::uint32_t address) const {
        return bytes + origin + (address - base_addr);
    }
};
