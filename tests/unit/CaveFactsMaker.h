#pragma once
// Lattices made for the tests of the cave's data outputs: dirt in a steel
// border, with codes put where a test wants them.

#include <cstdint>
#include <vector>

#include "outputs/CaveFacts.h"

struct MadeCave {
    std::vector<std::uint8_t> lattice;
    CaveFacts facts;

    MadeCave() : lattice(kMapColumns * kMapRows, 0x01), facts{nullptr, {8, 12, 3}, 1, "cave.bin"} {
        facts.lattice = lattice.data();
        for (unsigned row = 0; row < kMapRows; ++row) {
            for (unsigned column = 0; column < kMapColumns; ++column) {
                if (OnBorder(column, row)) {
                    Put(column, row, 0x07);
                }
            }
        }
    }
    MadeCave(const MadeCave&) = delete;
    MadeCave& operator=(const MadeCave&) = delete;

    void Put(unsigned column, unsigned row, std::uint8_t code) {
        lattice[row * kMapColumns + column] = code;
    }
};
