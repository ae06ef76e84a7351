#include "CaveDrawing.h"

#include <cstring>

#include "GuardMappedAccess.h"
#include "VersionHint.h"
#include "cMappedView.h"
#include "picture/cBitmapFile.h"
#include "picture/cCanvas.h"

namespace {

constexpr std::uint8_t kWhite = 1;
constexpr const char* kInputFault = "!Input file was cut short or could not be read!";

bool IsOutBox(std::uint8_t tile) { return tile == 4 || tile == 5; }

// Where a block lies in the mapped dump and in the copy.
struct BlockPlace {
    const std::uint8_t* mapped;
    std::uint8_t* copy;
    std::uint32_t count;
};

// The places of the blocks the picture is made from; returns their number
// (the lattice only when it lies inside the window).
std::size_t PlacesOf(Drawing& drawing, BlockPlace (&places)[4]) {
    const DumpWindow& window = *drawing.window;
    const DumpLayout& layout = *drawing.layout;
    Blocks& blocks = drawing.blocks;
    places[0] = {window.PointerAt(layout.coldata), blocks.colours, kColourBytes};
    places[1] = {window.PointerAt(layout.chardata), blocks.charSet, kCharSetBytes};
    places[2] = {window.PointerAt(layout.excave), blocks.cave, kCaveBytes};
    if (!drawing.markBoxes) {
        return 3;
    }
    places[3] = {window.PointerAt(layout.lattice), blocks.lattice, kLatticeBytes};
    return 4;
}

// Copies the blocks, compares the mapped blocks with the copy, and looks at
// the frames: this cave's from the copy, the other version's (only when
// this one shows none) from the mapped dump.
void TakeCopy(void* context) noexcept {
    Drawing& drawing = *static_cast<Drawing*>(context);
    BlockPlace places[4];
    const std::size_t count = PlacesOf(drawing, places);
    for (std::size_t i = 0; i < count; ++i) {
        std::memcpy(places[i].copy, places[i].mapped, places[i].count);
    }
    drawing.unchanged = true;
    for (std::size_t i = 0; i < count; ++i) {
        if (std::memcmp(places[i].copy, places[i].mapped, places[i].count) != 0) {
            drawing.unchanged = false;
        }
    }
    if (drawing.otherCave != nullptr) {
        drawing.caveShowsFrame = ShowsCaveFrame(drawing.blocks.cave);
        drawing.otherShowsFrame = !drawing.caveShowsFrame && ShowsCaveFrame(drawing.otherCave);
        if (!drawing.caveShowsFrame && !drawing.otherShowsFrame && drawing.fileHead != nullptr) {
            std::memcpy(drawing.head, drawing.fileHead, drawing.fileHeadLength);
        }
    }
}

// Outlines the tile at lattice (column, row) when it is an out-box.
template <class Target>
void MarkTile(Target& target, const Blocks& blocks, std::uint32_t column, std::uint32_t row) {
    if (IsOutBox(blocks.lattice[row * kLatticeWidth + column])) {
        const auto x = static_cast<std::uint8_t>(2 * column);
        const auto y = static_cast<std::uint8_t>(2 * row);
        target.DrawBox(x, y, static_cast<std::uint8_t>(x + 1), static_cast<std::uint8_t>(y + 1),
                       kWhite);
    }
}

// What the drawing of the cells works on.
template <class Target>
struct CellJob {
    const Drawing* drawing;
    Target* target;
};

// Draws the 3520 cells from the copy, row by row, and outlines the
// out-boxes on the border.
template <class Target>
void DrawCells(void* context) noexcept {
    const auto& job = *static_cast<const CellJob<Target>*>(context);
    Target& target = *job.target;
    const Blocks& blocks = job.drawing->blocks;
    const std::uint8_t fills[4] = {0, blocks.colours[0], blocks.colours[1], blocks.colours[2]};
    const cCellColours colours(fills);
    const std::uint8_t* cave = blocks.cave;
    for (std::uint8_t row = 0; row < kCaveHeight; ++row) {
        for (std::uint8_t col = 0; col < kCaveWidth; ++col) {
            target.DrawChar(blocks.charSet, *cave++, col, row, colours);
        }
    }
    if (job.drawing->markBoxes) {
        for (std::uint32_t column = 0; column < kLatticeWidth; ++column) {
            MarkTile(target, blocks, column, 0);
            MarkTile(target, blocks, column, kLatticeHeight - 1);
        }
        for (std::uint32_t row = 1; row < kLatticeHeight - 1; ++row) {
            MarkTile(target, blocks, 0, row);
            MarkTile(target, blocks, kLatticeWidth - 1, row);
        }
    }
}

}  // namespace

bool CopyBlocks(Drawing& drawing, const cMappedView& inputView) {
    if (GuardMappedAccess({&inputView}, TakeCopy, &drawing) != nullptr) {
        return Refuse(kInputFault);
    }
    return true;
}

bool DrawPicture(const Drawing& drawing, cBitmapFile& bitmap) {
    CellJob<cBitmapFile> job{&drawing, &bitmap};
    return GuardMappedAccess({&bitmap.GetView()}, DrawCells<cBitmapFile>, &job) == nullptr ||
           Refuse(kOutputFault);
}

CaveFacts cDrawingSource::Facts() const {
    const Blocks& blocks = drawing.blocks;
    return {blocks.lattice,
            {blocks.colours[0], blocks.colours[1], blocks.colours[2]},
            drawing.layout->version_no,
            inputName,
            drawing.naming};
}

cCanvas cDrawingSource::Picture() const {
    cCanvas canvas(kCaveWidth, kCaveHeight);
    CellJob<cCanvas> job{&drawing, &canvas};
    DrawCells<cCanvas>(&job);
    return canvas;
}

const char* HintOf(const Drawing& drawing, const DumpLayout& layout) {
    if (drawing.otherCave == nullptr || drawing.caveShowsFrame) {
        return nullptr;
    }
    if (drawing.otherShowsFrame) {
        return VersionHint(layout.version_no, false, true);
    }
    return NoCaveHint(drawing.head, drawing.fileHead != nullptr ? drawing.fileHeadLength : 0);
}
