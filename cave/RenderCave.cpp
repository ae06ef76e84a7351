#include "RenderCave.h"

#include <cstdio>
#include <cstring>
#include <iostream>

#include "DumpWindow.h"
#include "GuardMappedAccess.h"
#include "InputSnapshot.h"
#include "NamesStandardOutput.h"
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
constexpr const char* kOutputIsStandardOutput = "!Output file is the program's standard output!";
constexpr const char* kInputShrank = "!Input file shrank before it could be read!";
constexpr const char* kInputChanged = "!Input file changed during the run!";
constexpr const char* kInputFault = "!Input file was cut short or could not be read!";
constexpr const char* kOutputFault = "!Output file was cut short or could not be written!";

bool IsOutBox(std::uint8_t tile) { return tile == 4 || tile == 5; }

// Outlines the tile at lattice (column, row) when it is an out-box.
void MarkTile(cBitmapFile& bitmap, const DumpWindow& window, std::uint32_t lattice,
              std::uint32_t column, std::uint32_t row) {
    if (IsOutBox(window.ByteAt(lattice + row * kLatticeWidth + column))) {
        const auto x = static_cast<std::uint8_t>(2 * column);
        const auto y = static_cast<std::uint8_t>(2 * row);
        bitmap.DrawBox(x, y, static_cast<std::uint8_t>(x + 1), static_cast<std::uint8_t>(y + 1),
                       kWhite);
    }
}

// Folds a block of the dump into hash, eight bytes at a time. Each step is a
// one-to-one map of the hash for a given word, so a change of any one word
// (or byte) always changes the result.
std::uint64_t Fingerprint(std::uint64_t hash, const std::uint8_t* bytes, std::uint32_t count) {
    constexpr std::uint64_t kPrime = 0x100000001B3u;
    std::uint32_t at = 0;
    for (; at + 8 <= count; at += 8) {
        std::uint64_t word = 0;
        std::memcpy(&word, bytes + at, sizeof word);
        hash = (hash ^ word) * kPrime;
    }
    for (; at < count; ++at) {
        hash = (hash ^ bytes[at]) * kPrime;
    }
    return hash;
}

// The drawing, with everything it needs. It runs under GuardMappedAccess,
// so it holds nothing that needs destroying and prints nothing.
struct Drawing {
    cBitmapFile* bitmap;
    const DumpWindow* window;
    const DumpLayout* layout;
    bool markBoxes;  // the lattice lies inside the window
    // Fingerprints of every byte the picture is made from, taken before and
    // after drawing: a file system whose clock is coarse can leave a rewrite
    // of the same length with the times it had, and the bytes tell.
    std::uint64_t before = 0;
    std::uint64_t after = 0;
};

std::uint64_t FingerprintBlocks(const Drawing& drawing) {
    const DumpWindow& window = *drawing.window;
    const DumpLayout& layout = *drawing.layout;
    std::uint64_t hash = 0xCBF29CE484222325u;
    hash = Fingerprint(hash, window.PointerAt(layout.coldata), kColourBytes);
    hash = Fingerprint(hash, window.PointerAt(layout.chardata), kCharSetBytes);
    hash = Fingerprint(hash, window.PointerAt(layout.excave), kCaveBytes);
    if (drawing.markBoxes) {
        hash = Fingerprint(hash, window.PointerAt(layout.lattice), kLatticeBytes);
    }
    return hash;
}

// Draws the 3520 cells, row by row, and outlines the out-boxes on the border.
void DrawCave(void* context) noexcept {
    Drawing& drawing = *static_cast<Drawing*>(context);
    cBitmapFile& bitmap = *drawing.bitmap;
    const DumpWindow& window = *drawing.window;
    const DumpLayout& layout = *drawing.layout;
    drawing.before = FingerprintBlocks(drawing);

    const std::uint8_t colours[4] = {0, window.ByteAt(layout.coldata),
                                     window.ByteAt(layout.coldata + 1u),
                                     window.ByteAt(layout.coldata + 2u)};
    const std::uint8_t* charSet = window.PointerAt(layout.chardata);
    const std::uint8_t* cave = window.PointerAt(layout.excave);
    for (std::uint8_t row = 0; row < kCaveHeight; ++row) {
        for (std::uint8_t col = 0; col < kCaveWidth; ++col) {
            bitmap.DrawChar(charSet, *cave++, col, row, colours);
        }
    }

    if (drawing.markBoxes) {
        for (std::uint32_t column = 0; column < kLatticeWidth; ++column) {
            MarkTile(bitmap, window, layout.lattice, column, 0);
            MarkTile(bitmap, window, layout.lattice, column, kLatticeHeight - 1);
        }
        for (std::uint32_t row = 1; row < kLatticeHeight - 1; ++row) {
            MarkTile(bitmap, window, layout.lattice, 0, row);
            MarkTile(bitmap, window, layout.lattice, kLatticeWidth - 1, row);
        }
    }
    drawing.after = FingerprintBlocks(drawing);
}

void Say(const char* line) { std::cout << line << std::endl; }

}  // namespace

int RenderCave(const DumpLayout& layout, const char* inputName, const char* outputName) {
    cFile input(inputName, kInputFlags);

    std::cout << "Opened input file : \"" << input.GetFullPath() << '"';
    const std::uint32_t length = input.GetLength();
    // The file as it was measured; a later stamp that differs means another
    // program changed it during the run.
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
    if (NamesStandardOutput(outputName)) {
        // The picture would overwrite the report, and the report the picture.
        Say(kOutputIsStandardOutput);
        return 1;
    }
    {
        cBitmapFile bitmap(outputName, kCaveWidth, kCaveHeight);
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
                if (now != measured) {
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

            Drawing drawing{&bitmap, &window, &layout,
                            window.Covers(layout.lattice, kLatticeBytes)};
            const cMappedView* faulted =
                GuardMappedAccess({&inputView, &bitmap.GetView()}, DrawCave, &drawing);
            if (faulted != nullptr) {
                Say(faulted == &inputView ? kInputFault : kOutputFault);
                return 1;
            }
            if (!drawing.markBoxes) {
                Say("Lattice not in mapping, no out-boxes marked.");
            }
            if (measured.GetSize() != length || cFileStamp(input) != measured ||
                drawing.after != drawing.before) {
                Say(kInputChanged);
                return 1;
            }

            Say("Bitmap created successfully.");
        }  // the input's view, then its mapping
    }      // the bitmap, which completes the output file
    return 0;
}
