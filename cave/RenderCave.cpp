#include "RenderCave.h"

#include <cstdio>
#include <cstring>
#include <iostream>

#include "DumpWindow.h"
#include "GuardMappedAccess.h"
#include "InputSnapshot.h"
#include "StandardStreams.h"
#include "cBitmapFile.h"
#include "cFile.h"
#include "cFileException.h"
#include "cFileMapping.h"
#include "cFileStamp.h"
#include "cMappedView.h"

namespace {

constexpr std::uint8_t kCaveWidth = 80;   // cells
constexpr std::uint8_t kCaveHeight = 44;  // cells
constexpr std::uint32_t kColourBytes = 3;
constexpr std::uint32_t kCharSetBytes = 256 * 8;
constexpr std::uint32_t kCaveBytes = kCaveWidth * kCaveHeight;
constexpr std::uint32_t kLatticeWidth = 40;   // tiles of 2 x 2 cells
constexpr std::uint32_t kLatticeHeight = 22;  // tiles
constexpr std::uint32_t kLatticeBytes = kLatticeWidth * kLatticeHeight;
constexpr std::uint8_t kWhite = 1;

constexpr std::uint32_t kInputFlags =
    cFile::openRead | cFile::openShareRead | cFile::openKeepExisting;

// The refusals when another program changes a file under the run.
constexpr const char* kInputIsStandardOutput = "!Input file is the program's standard output!";
constexpr const char* kOutputIsStandardOutput = "!Output file is the program's standard output!";
constexpr const char* kOutputGone = "!Output file was removed or replaced during the run!";
constexpr const char* kInputShrank = "!Input file shrank before it could be read!";
constexpr const char* kInputChanged = "!Input file changed during the run!";
constexpr const char* kInputFault = "!Input file was cut short or could not be read!";
constexpr const char* kOutputFault = "!Output file was cut short or could not be written!";

bool IsOutBox(std::uint8_t tile) { return tile == 4 || tile == 5; }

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

// Outlines the tile at lattice (column, row) when it is an out-box.
void MarkTile(cBitmapFile& bitmap, const Blocks& blocks, std::uint32_t column, std::uint32_t row) {
    if (IsOutBox(blocks.lattice[row * kLatticeWidth + column])) {
        const auto x = static_cast<std::uint8_t>(2 * column);
        const auto y = static_cast<std::uint8_t>(2 * row);
        bitmap.DrawBox(x, y, static_cast<std::uint8_t>(x + 1), static_cast<std::uint8_t>(y + 1),
                       kWhite);
    }
}

// The drawing, with everything it needs. It runs under GuardMappedAccess,
// so it holds nothing that needs destroying and prints nothing.
struct Drawing {
    cBitmapFile* bitmap;
    const DumpWindow* window;
    const DumpLayout* layout;
    bool markBoxes;  // the lattice lies inside the window
    Blocks blocks;
    bool unchanged = false;  // the mapped blocks still equal the copy after drawing
};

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

void TakeCopy(Drawing& drawing) {
    BlockPlace places[4];
    const std::size_t count = PlacesOf(drawing, places);
    for (std::size_t i = 0; i < count; ++i) {
        std::memcpy(places[i].copy, places[i].mapped, places[i].count);
    }
}

bool SameAsCopy(Drawing& drawing) {
    BlockPlace places[4];
    const std::size_t count = PlacesOf(drawing, places);
    for (std::size_t i = 0; i < count; ++i) {
        if (std::memcmp(places[i].copy, places[i].mapped, places[i].count) != 0) {
            return false;
        }
    }
    return true;
}

// Copies the blocks, draws the 3520 cells from the copy, row by row, and
// outlines the out-boxes on the border, then compares the mapped blocks
// with the copy.
void DrawCave(void* context) noexcept {
    Drawing& drawing = *static_cast<Drawing*>(context);
    cBitmapFile& bitmap = *drawing.bitmap;
    const Blocks& blocks = drawing.blocks;
    TakeCopy(drawing);

    const std::uint8_t colours[4] = {0, blocks.colours[0], blocks.colours[1], blocks.colours[2]};
    const std::uint8_t* cave = blocks.cave;
    for (std::uint8_t row = 0; row < kCaveHeight; ++row) {
        for (std::uint8_t col = 0; col < kCaveWidth; ++col) {
            bitmap.DrawChar(blocks.charSet, *cave++, col, row, colours);
        }
    }

    if (drawing.markBoxes) {
        for (std::uint32_t column = 0; column < kLatticeWidth; ++column) {
            MarkTile(bitmap, blocks, column, 0);
            MarkTile(bitmap, blocks, column, kLatticeHeight - 1);
        }
        for (std::uint32_t row = 1; row < kLatticeHeight - 1; ++row) {
            MarkTile(bitmap, blocks, 0, row);
            MarkTile(bitmap, blocks, kLatticeWidth - 1, row);
        }
    }
    drawing.unchanged = SameAsCopy(drawing);
}

void Say(const char* line) { std::cout << line << std::endl; }

}  // namespace

bool RefuseDumpAsStandardOutput(const char* inputName) {
    cFile input;
    if (!input.Open(inputName, kInputFlags, false) ||
        (StandardStreamsOf(input) & kStandardOutput) == 0) {
        return false;
    }
    std::cerr << kInputIsStandardOutput << std::endl;
    return true;
}

int RenderCave(const DumpLayout& layout, const char* inputName, const char* outputName,
               ReportGate gate, void* gateContext) {
    cFile input(inputName, kInputFlags);
    if ((StandardStreamsOf(input) & kStandardOutput) != 0) {
        // Every line of the report would be appended to the dump itself.
        if (gate != nullptr) {
            gate(gateContext, false);
        }
        std::cerr << kInputIsStandardOutput << std::endl;
        return 1;
    }
    if (gate != nullptr) {
        gate(gateContext, true);
    }

    std::cout << "Opened input file : \"" << input.GetFullPath() << '"';
    const std::uint32_t length = input.GetLength();
    // The file as it was measured; a later stamp with other contents marks
    // means another program changed it during the run.
    const cFileStamp measured(input);
    std::cout << std::endl;
    std::cout << " : Length is " << length << std::endl;

    if (length == 0) {
        Say("!Input file is empty!");
        return 1;
    }
    std::uint16_t origin = layout.origin;
    if (!layout.origin_given && InputIsSnapshot(input, length)) {
        // A VICE snapshot: its RAM is the dump, as if /o had named its offset.
        const SnapshotOrigin snapshot = FindInputSnapshotRam(input, length);
        if (!snapshot.found) {
            std::cout << "!Input file is a VICE snapshot that cannot be read: " << snapshot.reason
                      << '!' << std::endl;
            return 1;
        }
        origin = static_cast<std::uint16_t>(snapshot.ramOffset);
        char found[64];
        std::snprintf(found, sizeof found, "Reading VICE snapshot: RAM at offset $%x",
                      static_cast<unsigned>(origin));
        Say(found);
    }
    if (origin > length) {
        // The window would end before it starts.
        Say("!Origin is beyond the end of the input file!");
        return 1;
    }

    DumpWindow window;
    window.origin = origin;
    window.base_addr = layout.base_addr;
    window.end = layout.base_addr + (length - origin);

    char range[64];
    std::snprintf(range, sizeof range, "Active mapping : $%04x - $%x",
                  static_cast<unsigned>(window.base_addr), static_cast<unsigned>(window.end - 1));
    Say(range);

    if (!window.Covers(layout.coldata, kColourBytes)) {
        Say("!Buffered colour info not in mapping!");
        return 1;
    }
    if (!window.Covers(layout.chardata, kCharSetBytes)) {
        Say("!Character set not in mapping!");
        return 1;
    }
    if (!window.Covers(layout.excave, kCaveBytes)) {
        Say("!Expanded cave not in mapping!");
        return 1;
    }

    Say("Creating bitmap...");
    {
        // The picture would overwrite the report, and the report the
        // picture: the opened output is refused before anything in it
        // changes.
        cBitmapFile bitmap(outputName, kCaveWidth, kCaveHeight);
        if (bitmap.IsRefused()) {
            Say(kOutputIsStandardOutput);
            return 1;
        }
        {
            cFileMapping inputMapping;
            try {
                inputMapping.Create(input, kPageReadOnly, 0, false, nullptr, true);
            } catch (const cFileException&) {
                // A dump emptied since it was measured cannot be mapped at
                // all, and may be filled again by now, as a program saving it
                // anew does: a dump that is not as measured was changed under
                // the run. Any other failure goes on as raised.
                const cFileStamp now(input);
                if (now.GetSize() < length) {
                    Say(kInputShrank);
                    return 1;
                }
                if (!now.SameContents(measured)) {
                    Say(kInputChanged);
                    return 1;
                }
                throw;
            }
            cMappedView inputView(inputMapping, kFileMapRead, 0, 0);
            // The window may only cover bytes the view really holds.
            if (inputView.GetSize() < length) {
                Say(kInputShrank);
                return 1;
            }
            window.bytes = static_cast<const std::uint8_t*>(inputView.GetBase());

            Drawing drawing{
                &bitmap, &window, &layout, window.Covers(layout.lattice, kLatticeBytes), {}};
            const cMappedView* faulted =
                GuardMappedAccess({&inputView, &bitmap.GetView()}, DrawCave, &drawing);
            if (faulted != nullptr) {
                Say(faulted == &inputView ? kInputFault : kOutputFault);
                return 1;
            }
            if (!drawing.markBoxes) {
                Say("Lattice not in mapping, no out-boxes marked.");
            }
            // The bytes drawn from, then the file's size and modification
            // time: a rewrite that the comparison missed (made and undone
            // while the run drew) still moves the time.
            if (!drawing.unchanged || measured.GetSize() != length ||
                !cFileStamp(input).SameContents(measured)) {
                Say(kInputChanged);
                return 1;
            }
            // A picture that nobody can find is no success either.
            const cFile& output = bitmap.GetFile();
            if (!cFileStamp(output).IsNamedBy(output.GetFullPath().c_str())) {
                Say(kOutputGone);
                return 1;
            }

            Say("Bitmap created successfully.");
        }  // the input's view, then its mapping
    }      // the bitmap, which completes the output file
    return 0;
}
