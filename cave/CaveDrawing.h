#pragma once
// The drawing of the cave into the picture in memory: the blocks the picture
// is made from, copied out of the mapped dump once, the 3520 cells drawn
// from the copy, and the out-boxes on the border outlined. No output file
// exists yet.

#include <cstdint>

#include "CaveFacts.h"
#include "CaveRun.h"

class cCanvas;
class cMappedView;

// The blocks the picture is made from, copied out of the mapped dump once:
// the drawing reads only the copy, so another program that changes the
// mapped bytes while the run draws (and changes them back) cannot put
// anything into the picture but the copy. After the drawing the mapped
// bytes are compared with the copy, and any difference refuses the run.
struct Blocks {
    std::uint8_t colours[kColourBytes];
    std::uint8_t charSet[kCharSetBytes];
    std::uint8_t cave[kCaveBytes];
    std::uint8_t lattice[kLatticeBytes];
};

// The drawing, with everything it needs. It runs under GuardMappedAccess,
// so it holds nothing that needs destroying and prints nothing.
struct Drawing {
    cCanvas* canvas;
    const DumpWindow* window;
    const DumpLayout* layout;
    bool markBoxes;  // the lattice lies inside the window
    Blocks blocks;
    bool unchanged = false;  // the mapped blocks still equal the copy after drawing
    // The other game version's expanded cave, when the version hint may be
    // given and the window holds it; whether either cave shows a frame.
    const std::uint8_t* otherCave = nullptr;
    bool caveShowsFrame = false;
    bool otherShowsFrame = false;
};

// Draws from the private copy under the guard of the dump's mapping: a page
// that faults (cut short by another program, unreadable) ends the drawing
// with a refusal instead of the process.
bool DrawFromPrivateCopy(Drawing& drawing, const cMappedView& inputView);

// What the cave's data outputs are made from: the copy's lattice and
// colours. Only for a drawing that copied the lattice (markBoxes).
CaveFacts FactsOf(const Drawing& drawing, const char* inputName);

// The hint at the other game version for the cave drawn, or null.
const char* HintOf(const Drawing& drawing, const DumpLayout& layout);
