#pragma once
// What the cave's data outputs are made from: the lattice (the cave map, 22
// rows of 40 element codes, copied out of the dump), the three colour bytes,
// the game version, the input's name and the name of the cave.

#include <cstdint>

struct LiveCaveName;

constexpr unsigned kMapColumns = 40;
constexpr unsigned kMapRows = 22;

struct CaveFacts {
    const std::uint8_t* lattice;  // 880 codes, row after row
    std::uint8_t colours[3];      // the buffered colour info, as stored
    std::uint16_t version_no;
    const char* inputName;  // as given on the command line
    // The live cave named from the dump's cave table; null when the table
    // was not read.
    const LiveCaveName* naming = nullptr;

    std::uint8_t CodeAt(unsigned column, unsigned row) const {
        return lattice[row * kMapColumns + column];
    }

    // The C64 colour code that the picture draws colour i (0 to 2) with: the
    // low four bits of the first two, the low three of the third.
    std::uint8_t DrawnColour(unsigned i) const {
        return static_cast<std::uint8_t>(colours[i] & (i == 2 ? 0x07 : 0x0F));
    }
};

// Whether a tile lies on the cave's border, where the picture outlines an
// out-box.
inline bool OnBorder(unsigned column, unsigned row) {
    return row == 0 || row == kMapRows - 1 || column == 0 || column == kMapColumns - 1;
}
