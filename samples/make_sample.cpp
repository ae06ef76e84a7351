// make_sample: writes the bundled sample dump, a 64 KiB C64 memory image of a
// small cave as the game would hold it while the cave is shown.
//
//   make_sample <output file>
//
// The image holds, at the version-1 default addresses, the lattice (the cave
// map of 40 x 22 tiles, in the game's element codes), the three colour bytes, an original
// multicolour character set and the expanded cave (80 x 44 character codes). Every other byte is
// zero. The output depends on nothing but this file: the cave is laid out by a fixed-seed xorshift
// generator written out below, so every compiler and library produces the same bytes, and a test
// compares the result with the committed samples/sample.bin.

#include <array>
#include <cstddef>
#include <cstdint>
#include <fstream>
#include <iostream>
#include <vector>

namespace {

// Where the blocks lie: the addresses the tool reads by default.
constexpr std::size_t kDumpSize = 0x10000;
constexpr std::size_t kLatticeAddr = 0x0850;
constexpr std::size_t kColourAddr = 0x2413;
constexpr std::size_t kCharsetAddr = 0x3000;
constexpr std::size_t kCaveAddr = 0x4003;

constexpr std::size_t kLatticeCols = 40;
constexpr std::size_t kLatticeRows = 22;
constexpr std::size_t kCaveCols = 80;
constexpr std::size_t kCaveRows = 44;
constexpr std::size_t kLatticeSize = kLatticeCols * kLatticeRows;  // 880
constexpr std::size_t kColourSize = 3;
constexpr std::size_t kCharsetSize = 256 * 8;             // 2048
constexpr std::size_t kCaveSize = kCaveCols * kCaveRows;  // 3520

// The blocks follow one another in memory without overlapping.
static_assert(kLatticeAddr + kLatticeSize <= kColourAddr, "lattice runs into colour info");
static_assert(kColourAddr + kColourSize <= kCharsetAddr, "colour info runs into charset");
static_assert(kCharsetAddr + kCharsetSize <= kCaveAddr, "charset runs into expanded cave");
static_assert(kCaveAddr + kCaveSize <= kDumpSize, "expanded cave runs past the dump");

// Multicolour entries 1, 2 and 3 as C64 colour codes: dirt and bricks in
// orange, steel and boulders in grey, highlights and diamonds in cyan.
constexpr std::array<std::uint8_t, kColourSize> kColours = {8, 12, 3};

// The sample's tiles, each with its own drawing in the character set. The
// lattice holds the game's element code of each (kElementCode below); the
// expanded cave shows its drawing.
enum Tile : std::uint8_t {
    kSpace = 0,
    kDirt = 1,
    kBrick = 2,
    kSteel = 3,
    kHiddenExit = 4,
    kExit = 5,
    kBoulder = 6,
    kDiamond = 7,
    kPlayer = 8,
    kSpinner = 9,
    kGlider = 10,
    kTileCount = 11,
};

// The game's element code of each tile, as the lattice holds it: 04 is an
// out-box the game still shows as steel wall, 05 one that has opened; the
// spinner is a firefly facing left, the glider a butterfly facing down.
constexpr std::array<std::uint8_t, kTileCount> kElementCode = {
    0x00,  // kSpace
    0x01,  // kDirt
    0x02,  // kBrick: brick wall
    0x07,  // kSteel: steel wall
    0x04,  // kHiddenExit: closed out-box
    0x05,  // kExit: open out-box
    0x10,  // kBoulder
    0x14,  // kDiamond
    0x38,  // kPlayer: Rockford
    0x08,  // kSpinner: firefly
    0x30,  // kGlider: butterfly
};

// Each tile is drawn as 2 x 2 characters: tile t uses character codes 4t (top
// left), 4t + 1 (top right), 4t + 2 (bottom left) and 4t + 3 (bottom right).
// The art below gives each tile as 16 rows of 8 multicolour pixels: '.' is the
// black background and '1', '2', '3' are colour entries 1 to 3. The closed
// out-box looks exactly like steel wall, which is what hides it.
using TileArt = std::array<const char*, 16>;

// clang-format off
constexpr TileArt kSteelArt = {
    "3333333.",
    "3222222.",
    "3232232.",
    "32.22.2.",
    "3222222.",
    "3222222.",
    "3222222.",
    "3222222.",
    "3222222.",
    "3222222.",
    "3222222.",
    "3222222.",
    "3232232.",
    "32.22.2.",
    "3222222.",
    "2.......",
};

constexpr std::array<TileArt, kTileCount> kTileArt = {{
    // kSpace
    {
        "........",
        "........",
        "........",
        "........",
        "........",
        "........",
        "........",
        "........",
        "........",
        "........",
        "........",
        "........",
        "........",
        "........",
        "........",
        "........",
    },
    // kDirt
    {
        "1.11.111",
        "11121.11",
        ".111111.",
        "11.1121.",
        "1211.111",
        "11.111.1",
        ".1111211",
        "11.21.11",
        "1111.11.",
        "121.1111",
        "1.1111.1",
        "111.1211",
        ".11211.1",
        "11.11.11",
        "1.1112.1",
        "11111.11",
    },
    // kBrick
    {
        "11121111",
        "11121111",
        "11121111",
        "22222222",
        "11111112",
        "11111112",
        "11111112",
        "22222222",
        "11121111",
        "11121111",
        "11121111",
        "22222222",
        "11111112",
        "11111112",
        "11111112",
        "22222222",
    },
    kSteelArt,  // kSteel
    kSteelArt,  // kHiddenExit
    // kExit: a steel frame around an open, lit doorway
    {
        "3333333.",
        "3222222.",
        "32333322",
        "323..322",
        "323..322",
        "323..322",
        "323..322",
        "323..322",
        "323..322",
        "323..322",
        "323..322",
        "323..322",
        "323..322",
        "32333322",
        "3222222.",
        "2.......",
    },
    // kBoulder
    {
        "........",
        "..2222..",
        ".222222.",
        ".232222.",
        "23322222",
        "23222222",
        "22222222",
        "22222222",
        "22222222",
        "22222222",
        "2222.222",
        "222.2222",
        ".2.22222",
        ".222222.",
        "..2222..",
        "........",
    },
    // kDiamond
    {
        "........",
        "...32...",
        "..3322..",
        "..3322..",
        ".333222.",
        ".333222.",
        ".333222.",
        ".333222.",
        ".222333.",
        ".222333.",
        ".222333.",
        ".222333.",
        "..2233..",
        "..2233..",
        "...23...",
        "........",
    },
    // kPlayer
    {
        "...22...",
        "..2222..",
        "..1111..",
        "..1.1...",
        "..1111..",
        "...11...",
        ".333333.",
        "3.3333.3",
        "3.3333.3",
        "1.3333.1",
        "..3333..",
        "..2..2..",
        "..2..2..",
        "..2..2..",
        ".22..22.",
        "........",
    },
    // kSpinner
    {
        "........",
        "........",
        ".111111.",
        ".111111.",
        ".1....1.",
        ".1....1.",
        ".1.33.1.",
        ".1.33.1.",
        ".1.33.1.",
        ".1.33.1.",
        ".1....1.",
        ".1....1.",
        ".111111.",
        ".111111.",
        "........",
        "........",
    },
    // kGlider
    {
        "........",
        "33....33",
        "333..333",
        "31322313",
        "31122113",
        "33122133",
        ".332233.",
        "...22...",
        "...22...",
        ".332233.",
        "33122133",
        "31122113",
        "31322313",
        "333..333",
        "33....33",
        "........",
    },
}};
// clang-format on

// A 32-bit xorshift generator with a fixed seed.
class cXorShift {
public:
    std::uint32_t Next() {
        state ^= state << 13;
        state ^= state >> 17;
        state ^= state << 5;
        return state;
    }
    // A number from 0 to n - 1.
    std::uint32_t Below(std::uint32_t n) { return Next() % n; }

private:
    std::uint32_t state = 0x5EED2024u;
};

using Lattice = std::array<std::array<std::uint8_t, kLatticeCols>, kLatticeRows>;

// Packs one tile's art into its four characters of the character set.
void PutTileChars(std::vector<std::uint8_t>& dump, std::size_t tile, const TileArt& art) {
    for (std::size_t quarter = 0; quarter < 4; ++quarter) {
        const std::size_t code = 4 * tile + quarter;
        const std::size_t firstRow = (quarter / 2) * 8;
        const std::size_t firstCol = (quarter % 2) * 4;
        for (std::size_t row = 0; row < 8; ++row) {
            std::uint8_t bits = 0;
            for (std::size_t col = 0; col < 4; ++col) {
                const char pixel = art[firstRow + row][firstCol + col];
                const std::uint8_t entry =
                    (pixel >= '1' && pixel <= '3') ? static_cast<std::uint8_t>(pixel - '0') : 0;
                bits = static_cast<std::uint8_t>((bits << 2) | entry);
            }
            dump[kCharsetAddr + 8 * code + row] = bits;
        }
    }
}

void Fill(Lattice& cave, std::size_t col1, std::size_t row1, std::size_t col2, std::size_t row2,
          Tile tile) {
    for (std::size_t r = row1; r <= row2; ++r) {
        for (std::size_t c = col1; c <= col2; ++c) {
            cave[r][c] = tile;
        }
    }
}

// Lays out the cave: a steel border, dirt strewn with boulders, diamonds and
// holes, a few brick walls, a walled-in hoard of diamonds, two hollows holding
// a spinner and a glider, the player in the top left corner, an opened
// out-box inside the cave and a hidden one in the right-hand border.
Lattice MakeLattice() {
    Lattice cave{};
    cXorShift random;
    for (std::size_t r = 0; r < kLatticeRows; ++r) {
        for (std::size_t c = 0; c < kLatticeCols; ++c) {
            const bool border = r == 0 || r == kLatticeRows - 1 || c == 0 || c == kLatticeCols - 1;
            Tile tile = kDirt;
            if (border) {
                tile = kSteel;
            } else {
                const std::uint32_t roll = random.Below(100);
                if (roll < 11) {
                    tile = kBoulder;
                } else if (roll < 15) {
                    tile = kDiamond;
                } else if (roll < 20) {
                    tile = kSpace;
                }
            }
            cave[r][c] = tile;
        }
    }

    // Brick walls.
    Fill(cave, 3, 7, 17, 7, kBrick);
    Fill(cave, 22, 14, 36, 14, kBrick);
    Fill(cave, 12, 12, 12, 19, kBrick);
    Fill(cave, 27, 2, 27, 9, kBrick);

    // A hoard of diamonds behind brick.
    Fill(cave, 30, 3, 36, 7, kBrick);
    Fill(cave, 31, 4, 35, 6, kDiamond);
    cave[5][33] = kBoulder;

    // Hollows with their creatures.
    Fill(cave, 4, 15, 9, 18, kSpace);
    cave[16][6] = kSpinner;
    Fill(cave, 17, 9, 22, 11, kSpace);
    cave[10][19] = kGlider;

    // The player's corner: the player with room to move.
    Fill(cave, 1, 1, 4, 2, kSpace);
    cave[2][3] = kPlayer;

    // An out-box that has opened, and a closed one in the border.
    cave[18][34] = kExit;
    cave[16][kLatticeCols - 1] = kHiddenExit;
    return cave;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::cout << "usage: make_sample <output file>" << std::endl;
        return 1;
    }

    std::vector<std::uint8_t> dump(kDumpSize, 0);

    for (std::size_t i = 0; i < kColourSize; ++i) {
        dump[kColourAddr + i] = kColours[i];
    }
    for (std::size_t t = 0; t < kTileCount; ++t) {
        PutTileChars(dump, t, kTileArt[t]);
    }

    const Lattice cave = MakeLattice();
    for (std::size_t r = 0; r < kLatticeRows; ++r) {
        for (std::size_t c = 0; c < kLatticeCols; ++c) {
            const std::uint8_t tile = cave[r][c];
            dump[kLatticeAddr + kLatticeCols * r + c] = kElementCode[tile];
            // The expanded cave shows a closed out-box with steel-wall characters.
            const std::uint8_t shown = tile == kHiddenExit ? std::uint8_t{kSteel} : tile;
            for (std::size_t q = 0; q < 4; ++q) {
                const std::size_t cellRow = 2 * r + q / 2;
                const std::size_t cellCol = 2 * c + q % 2;
                dump[kCaveAddr + kCaveCols * cellRow + cellCol] =
                    static_cast<std::uint8_t>(4 * shown + q);
            }
        }
    }

    std::ofstream out(argv[1], std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(dump.data()),
              static_cast<std::streamsize>(dump.size()));
    out.close();
    if (!out) {
        std::cout << "make_sample: cannot write " << argv[1] << std::endl;
        return 1;
    }
    return 0;
}
