#include "RenderCave.h"

#include <cstdio>
#include <iostream>

#include "DumpWindow.h"
#include "cBitmapFile.h"
#include "cFile.h"
#include "cFileMapping.h"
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

void Say(const char* line) { std::cout << line << std::endl; }

}  // namespace

int RenderCave(const DumpLayout& layout, const char* inputName, const char* outputName) {
    cFile input(inputName, kInputFlags);

    std::cout << "Opened input file : \"" << input.GetFullPath() << '"';
    const std::uint32_t length = input.GetLength();
    std::cout << std::endl;
    std::cout << " : Length is " << length << std::endl;

    if (length == 0) {
        Say("!Input file is empty!");
        return 1;
    }
    if (layout.origin > length) {
        // The window would end before it starts.
        Say("!Origin is beyond the end of the input file!");
        return 1;
    }

    DumpWindow window;
    window.origin = layout.origin;
    window.base_addr = layout.base_addr;
    window.end = layout.base_addr + (length - layout.origin);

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
        cBitmapFile bitmap(outputName, kCaveWidth, kCaveHeight);
        {
            cFileMapping inputMapping(input, kPageReadOnly);
            cMappedView inputView(inputMapping, kFileMapRead, 0, 0);
            window.bytes = static_cast<const std::uint8_t*>(inputView.GetBase());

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

            if (!window.Covers(layout.lattice, kLatticeBytes)) {
                Say("Lattice not in mapping, no out-boxes marked.");
            } else {
                for (std::uint32_t column = 0; column < kLatticeWidth; ++column) {
                    MarkTile(bitmap, window, layout.lattice, column, 0);
                    MarkTile(bitmap, window, layout.lattice, column, kLatticeHeight - 1);
                }
                for (std::uint32_t row = 1; row < kLatticeHeight - 1; ++row) {
                    MarkTile(bitmap, window, layout.lattice, 0, row);
                    MarkTile(bitmap, window, layout.lattice, kLatticeWidth - 1, row);
                }
            }

            Say("Bitmap created successfully.");
        }  // the input's view, then its mapping
    }      // the bitmap, which completes the output file
    return 0;
}
