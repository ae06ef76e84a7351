/*
 * Learns one 2 x 2 character tile per element group by majority vote. The first pass over the map
 * tallies every distinct look under its group; the second picks the winner and unpacks it into the
 * result. The other two methods report from the learned flags, which the second pass sets.
 */
#include "LearnedTiles.h"

#include <cstring>
#include <vector>

namespace {

constexpr unsigned kColumns = 40;
constexpr unsigned kRows = 22;
constexpr unsigned kCaveColumns = 2 * kColumns;

// One look of an element: its four character codes and how many tiles
// show it. An element's looks are kept in the order of their first tiles.
struct Look {
    std::uint32_t chars;
    unsigned count;
};

// Packs the tile's four codes into one number, top left in the highest byte, so that two looks
// compare with a single test. For column 3, row 2 the top pair starts at 2 * 2 * 80 + 2 * 3 = 326
// and the bottom pair 80 further, at 406.
std::uint32_t CharsOfTile(const std::uint8_t* cave, unsigned column, unsigned row) {
    const std::uint8_t* top = cave + 2 * row * kCaveColumns + 2 * column;
    const std::uint8_t* bottom = top + kCaveColumns;
    // The casts come before the shifts because a byte promotes to a signed int, which a code of
    // 0x80 or more shifted by 24 would overflow.
    return static_cast<std::uint32_t>(top[0]) << 24 | static_cast<std::uint32_t>(top[1]) << 16 |
           static_cast<std::uint32_t>(bottom[0]) << 8 | bottom[1];
}

}  // namespace

LearnedTiles LearnTiles(const LiveCave& live) {
    std::vector<Look> looks[kTileGroups];
    for (unsigned row = 0; row < kRows; ++row) {
        for (unsigned column = 0; column < kColumns; ++column) {
            const unsigned tile = row * kColumns + column;
            const unsigned group = TileGroupOf(live.lattice[tile]);
            // kTileGroups marks a code without a group and is one past the end of looks, so it
            // must not be used as an index.
            if (group == kTileGroups) {
                continue;
            }
            const std::uint32_t chars = CharsOfTile(live.cave, column, row);
            bool seen = false;
            for (Look& look : looks[group]) {
                if (look.chars == chars) {
                    ++look.count;
                    seen = true;
                    break;
                }
            }
            if (!seen) {
                looks[group].push_back({chars, 1});
            }
        }
    }

    LearnedTiles tiles;
    // The character set is copied, so the result does not depend on the live blocks afterwards.
    std::memcpy(tiles.charSet, live.charSet, sizeof tiles.charSet);
    for (unsigned group = 0; group < kTileGroups; ++group) {
        const Look* best = nullptr;
        for (const Look& look : looks[group]) {
            // The looks are in the order of their first tiles, so a tie
            // keeps the one met first.
            if (best == nullptr || look.count > best->count) {
                best = &look;
            }
        }
        // No tile showed this group: its flag stays false and its codes stay zero.
        if (best == nullptr) {
            continue;
        }
        tiles.learned[group] = true;
        for (unsigned i = 0; i < 4; ++i) {
            // Undoes the packing with shifts of 24, 16, 8 and 0, giving top left, top right,
            // bottom left, bottom right.
            tiles.chars[group][i] = static_cast<std::uint8_t>(best->chars >> (24 - 8 * i));
        }
    }
    return tiles;
}

bool LearnedTiles::AnyLearned() const {
    for (const bool one : learned) {
        if (one) {
            return true;
        }
    }
    return false;
}

std::string LearnedTiles::UnlearnedList() const {
    std::string list;
    for (unsigned group = 0; group < kTileGroups; ++group) {
        if (learned[group]) {
            continue;
        }
        const TileGroup& named = kTileGroupTable[group];
        // A space as the letter would be invisible between the brackets, so it is spelled out:
        // "space (blank)".
        list += (list.empty() ? "" : ", ") + std::string(named.name) + " (" +
                (named.letter == ' ' ? std::string("blank") : std::string(1, named.letter)) + ")";
    }
    return list;
}
