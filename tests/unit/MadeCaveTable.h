#pragma once
// Memory images with a cave table made byte by byte, for the game library's
// tests: the check bytes, the 20 pointers and each definition's bytes, the
// rest zero.

#include <array>
#include <cstdint>
#include <vector>

#include "CaveDefinition.h"

// Definition bytes: the header, the object bytes and the end byte.
std::vector<std::uint8_t> DefinitionBytes(const std::array<std::uint8_t, kHeaderSize>& header,
                                          const std::vector<std::uint8_t>& objects);

// A header with every fill probability 0 (the map is dirt inside its steel
// border) and the given seed on every level.
std::array<std::uint8_t, kHeaderSize> PlainHeader(std::uint8_t seed = 0);

// Where the made image puts the definition of a pointer table's entry.
constexpr std::uint16_t MadeDefinitionAddress(unsigned entry) {
    return static_cast<std::uint16_t>(0x6000 + 0x100 * entry);
}

// A 64 KiB image with the check bytes and a pointer to each entry's
// definition (entries without bytes of their own get a plain definition).
std::vector<std::uint8_t> MadeTableImage(
    const std::array<std::vector<std::uint8_t>, kCaveCount>& definitions = {});

// Stores a little-endian pointer word for an entry.
void SetPointerWord(std::vector<std::uint8_t>& image, unsigned entry, std::uint16_t word);
