#pragma once
// The run's settings: where the game's data lie in the dump. Filled once by
// the entry from the built-in defaults and the switches, read by the cave job.

#include <cstdint>

struct DumpLayout {
    std::uint16_t base_addr = 0x0000;  // C64 address of the file byte at origin
    std::uint16_t origin = 0;          // file offset at which the dump window begins
    std::uint16_t version_no = 1;      // game version; only picks excave/coldata defaults
    std::uint16_t excave = 0x4003;     // expanded cave: 44 rows of 80 character codes
    std::uint16_t coldata = 0x2413;    // buffered colour info: three colour bytes
    std::uint16_t chardata = 0x3000;   // character set: 256 characters of 8 bytes
    std::uint16_t lattice = 0x0850;    // cave map: 22 rows of 40 tile codes
    // Whether /o gave origin. Without it the cave job reads a VICE snapshot's
    // RAM where the snapshot says; a file that is no snapshot is read from 0.
    bool origin_given = false;
    // Whether /x gave excave. Without it the cave job may hint at the other
    // game version when the cave is found at the other version's address.
    bool excave_given = false;
};
