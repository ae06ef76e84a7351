#pragma once
// The cave table read for an output: the C64 RAM the dump window covers
// (up to $FFFF) copied out of the dump under the guard of its view, so that
// the table is read from the copy only; and the live cave named from it.

#include <cstdint>
#include <vector>

#include "C64Memory.h"
#include "outputs/LiveCaveName.h"

class cMappedView;
struct DumpWindow;

// The copy: the bytes of the addresses first to end (exclusive).
struct DumpRam {
    std::vector<std::uint8_t> bytes;
    std::uint32_t first = 0;
    std::uint32_t end = 0;

    C64Memory Memory() const;
};

// False after the refusal when a page of the dump faults. unchanged is
// cleared when the mapped bytes differ from the copy.
bool CopyDumpRam(const DumpWindow& window, const cMappedView& view, DumpRam& ram, bool& unchanged);

// The copy made, the table read from it and the lattice (880 codes) matched.
bool NameFromDump(const DumpWindow& window, const cMappedView& view, const std::uint8_t* lattice,
                  LiveCaveName& naming, bool& unchanged);
