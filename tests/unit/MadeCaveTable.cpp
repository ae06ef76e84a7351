/*
 * Lays out a memory image from which tests can read a cave table. Each definition is its header,
 * objects and end byte joined together, copied into a slot of its own. The pointer table holds
 * each slot's address less kPointerBase, so a reader has to add the base back to find the
 * definition.
 */
#include "MadeCaveTable.h"

#include <algorithm>

#include "CaveTable.h"

std::vector<std::uint8_t> DefinitionBytes(const std::array<std::uint8_t, kHeaderSize>& header,
                                          const std::vector<std::uint8_t>& objects) {
    std::vector<std::uint8_t> bytes(header.begin(), header.end());
    bytes.insert(bytes.end(), objects.begin(), objects.end());
    bytes.push_back(kEndOfObjects);
    return bytes;
}

std::array<std::uint8_t, kHeaderSize> PlainHeader(std::uint8_t seed) {
    std::array<std::uint8_t, kHeaderSize> header{};
    for (unsigned level = 0; level < kLevelCount; ++level) {
        header[4 + level] = seed;
    }
    return header;
}

void SetPointerWord(std::vector<std::uint8_t>& image, unsigned entry, std::uint16_t word) {
    // Word 0x1234 becomes 0x34, then 0x12 in the next byte.
    image[kPointersAddress + 2 * entry] = static_cast<std::uint8_t>(word & 0xFFU);
    image[kPointersAddress + 2 * entry + 1] = static_cast<std::uint8_t>(word >> 8U);
}

std::vector<std::uint8_t> MadeTableImage(
    const std::array<std::vector<std::uint8_t>, kCaveCount>& definitions) {
    std::vector<std::uint8_t> image(0x10000, 0);
    const std::uint8_t check[] = {0x44, 0x44, 0x48, 0x48};
    std::copy(std::begin(check), std::end(check), image.begin() + kCheckBytesAddress);
    for (unsigned entry = 0; entry < kCaveCount; ++entry) {
        const std::uint16_t address = MadeDefinitionAddress(entry);
        SetPointerWord(image, entry, static_cast<std::uint16_t>(address - kPointerBase));
        // Slots lie 0x100 bytes apart and are filled in rising order, so the bytes of a longer
        // definition past its slot would be overwritten by the next entry's.
        const std::vector<std::uint8_t> bytes =
            definitions[entry].empty() ? DefinitionBytes(PlainHeader(), {}) : definitions[entry];
        std::copy(bytes.begin(), bytes.end(), image.begin() + address);
    }
    return image;
}
