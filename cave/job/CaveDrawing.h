#pragma once
// The drawing of the cave: the blocks the picture is made from, copied out
// of the mapped dump once and checked against it before any output exists,
// then the 3520 cells drawn from the copy, and the out-boxes on the border
// outlined, into the bitmap file or into the picture in memory.

#include <cstdint>

#include "CaveRun.h"
#include "VersionHint.h"
#include "outputs/CaveFacts.h"
#include "outputs/LiveCaveName.h"
#include "outputs/OutputSource.h"

class cBitmapFile;
class cCanvas;
class cMappedView;

// The blocks the picture is made from, copied out of the mapped dump once:
// the drawing reads only the copy, so another program that changes the
// mapped bytes (and changes them back) cannot put anything into the
// picture but the copy. Right after the copy the mapped bytes are compared
// with it, and any difference refuses the run.
struct Blocks {
    std::uint8_t colours[kColourBytes];
    std::uint8_t charSet[kCharSetBytes];
    std::uint8_t cave[kCaveBytes];
    std::uint8_t lattice[kLatticeBytes];
};

// The drawing, with everything it needs. Its steps run under
// GuardMappedAccess, so it holds nothing that needs destroying and they
// print nothing.
struct Drawing {
    const DumpWindow* window;
    const DumpLayout* layout;
    bool markBoxes;  // the lattice lies inside the window
    Blocks blocks;
    bool unchanged = false;  // the mapped blocks equalled the copy
    // The other game version's expanded cave, when the version hint may be
    // given and the window holds it; whether either cave shows a frame.
    const std::uint8_t* otherCave = nullptr;
    bool caveShowsFrame = false;
    bool otherShowsFrame = false;
    // Where the live cave's name goes, for the outputs that name it (the
    // text map, the JSON, the cave file); null for the pictures, whose runs
    // never read the cave table.
    LiveCaveName* naming = nullptr;
    // The file's first bytes, for the hint when neither cave shows a frame:
    // where they lie in the mapped dump (a raw dump only), and the copy.
    const std::uint8_t* fileHead = nullptr;
    std::size_t fileHeadLength = 0;
    std::uint8_t head[kFileHeadBytes] = {};
};

// Copies the blocks under the guard of the dump's view, compares the mapped
// blocks with the copy and looks at the caves' frames for the hint: a page
// that faults (cut short by another program, unreadable) ends with a
// refusal instead of the process. Then the warning when the lattice lies
// outside the window.
bool CopyBlocks(Drawing& drawing, const cMappedView& inputView);

// Draws the cave from the copy into the bitmap under the guard of its view:
// false after the refusal when a page of the new file faults.
bool DrawPicture(const Drawing& drawing, cBitmapFile& bitmap);

// The drawing as the source of an encoded output: the copy's lattice and
// colours as the cave's facts (only for a drawing that copied the lattice,
// markBoxes), and the picture drawn from the copy into memory.
class cDrawingSource final : public cOutputSource {
public:
    cDrawingSource(const Drawing& drawing, const char* inputName)
        : drawing(drawing), inputName(inputName) {}

    CaveFacts Facts() const override;
    cCanvas Picture() const override;

private:
    const Drawing& drawing;
    const char* inputName;
};

// The hint for the cave drawn: at the other game version, or, where neither
// version's cave shows a frame, the kind of file the head shows; or null.
const char* HintOf(const Drawing& drawing, const DumpLayout& layout);
