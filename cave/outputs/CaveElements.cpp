/*
 * Holds the element table and the lookups on it. An entry's position is its code, so entries must
 * stay in code order and number 64. ElementOf is the one reader of the table, and MapCharOfCode
 * goes through it to spread the map characters over a flat array of 256, so both agree on codes
 * past the table's end. CodeText stands apart and only formats a number.
 */
#include "CaveElements.h"

namespace {

using K = ElementKind;
using F = Facing;

// Codes $00 to $3F; $0C-$0F and $34-$37 are the flies marked as moved in this
// frame, the odd codes of boulder, diamond, growing wall, Rockford and amoeba
// the same element so marked.
constexpr Element kElements[64] = {
    {K::space, ' ', ' ', F::none, false},                   // 00
    {K::dirt, '.', '.', F::none, false},                    // 01
    {K::brickWall, 'w', 'w', F::none, false},               // 02
    {K::magicWall, 'M', 'M', F::none, false},               // 03
    {K::outBoxClosed, 'X', 'X', F::none, false},            // 04
    {K::outBoxOpen, '%', kOpenOutBoxChar, F::none, false},  // 05
    {K::steelWallExploding, 'E', 'E', F::none, false},      // 06
    {K::steelWall, 'W', 'W', F::none, false},               // 07
    {K::firefly, 'Q', 'Q', F::left, false},                 // 08
    {K::firefly, 'o', 'o', F::up, false},                   // 09
    {K::firefly, 'O', 'O', F::right, false},                // 0A
    {K::firefly, 'q', 'q', F::down, false},                 // 0B
    {K::firefly, 'Q', 'Q', F::left, false},                 // 0C
    {K::firefly, 'o', 'o', F::up, false},                   // 0D
    {K::firefly, 'O', 'O', F::right, false},                // 0E
    {K::firefly, 'q', 'q', F::down, false},                 // 0F
    {K::boulder, 'r', 'r', F::none, false},                 // 10
    {K::boulder, 'r', 'r', F::none, false},                 // 11
    {K::boulder, 'R', 'R', F::none, true},                  // 12
    {K::boulder, 'R', 'R', F::none, true},                  // 13
    {K::diamond, 'd', 'd', F::none, false},                 // 14
    {K::diamond, 'd', 'd', F::none, false},                 // 15
    {K::diamond, 'D', 'D', F::none, true},                  // 16
    {K::diamond, 'D', 'D', F::none, true},                  // 17
    {K::unused, '?', 0, F::none, false},                    // 18
    {K::unused, '?', 0, F::none, false},                    // 19
    {K::unused, '?', 0, F::none, false},                    // 1A
    {K::explosionToSpace, '*', ' ', F::none, false},        // 1B
    {K::explosionToSpace, '*', ' ', F::none, false},        // 1C
    {K::explosionToSpace, '*', ' ', F::none, false},        // 1D
    {K::explosionToSpace, '*', ' ', F::none, false},        // 1E
    {K::explosionToSpace, '*', ' ', F::none, false},        // 1F
    {K::explosionToDiamond, '+', 'd', F::none, false},      // 20
    {K::explosionToDiamond, '+', 'd', F::none, false},      // 21
    {K::explosionToDiamond, '+', 'd', F::none, false},      // 22
    {K::explosionToDiamond, '+', 'd', F::none, false},      // 23
    {K::explosionToDiamond, '+', 'd', F::none, false},      // 24
    {K::inBox, 'P', 'P', F::none, false},                   // 25
    {K::rockfordAppearing, '&', 'P', F::none, false},       // 26
    {K::rockfordAppearing, '&', 'P', F::none, false},       // 27
    {K::rockfordAppearing, '&', 'P', F::none, false},       // 28
    {K::unused, '?', 0, F::none, false},                    // 29
    {K::growingWall, 'x', 'x', F::none, false},             // 2A
    {K::growingWall, 'x', 'x', F::none, false},             // 2B
    {K::unused, '?', 0, F::none, false},                    // 2C
    {K::unused, '?', 0, F::none, false},                    // 2D
    {K::unused, '?', 0, F::none, false},                    // 2E
    {K::unused, '?', 0, F::none, false},                    // 2F
    {K::butterfly, 'c', 'c', F::down, false},               // 30
    {K::butterfly, 'C', 'C', F::left, false},               // 31
    {K::butterfly, 'b', 'b', F::up, false},                 // 32
    {K::butterfly, 'B', 'B', F::right, false},              // 33
    {K::butterfly, 'c', 'c', F::down, false},               // 34
    {K::butterfly, 'C', 'C', F::left, false},               // 35
    {K::butterfly, 'b', 'b', F::up, false},                 // 36
    {K::butterfly, 'B', 'B', F::right, false},              // 37
    {K::rockford, '@', kRockfordChar, F::none, false},      // 38
    {K::rockford, '@', kRockfordChar, F::none, false},      // 39
    {K::amoeba, 'a', 'a', F::none, false},                  // 3A
    {K::amoeba, 'a', 'a', F::none, false},                  // 3B
    {K::unused, '?', 0, F::none, false},                    // 3C
    {K::unused, '?', 0, F::none, false},                    // 3D
    {K::unused, '?', 0, F::none, false},                    // 3E
    {K::unused, '?', 0, F::none, false},                    // 3F
};

}  // namespace

// Returns a reference into the constant table, so it stays valid for the whole run and callers may
// keep it. No code is out of range for the caller.
const Element& ElementOf(std::uint8_t code) {
    // $18 is an unused entry, and it stands in for the codes the table does not reach: $3F reads
    // its own entry, while $40 and $FF both give kind unused, map character '?' and cave letter 0.
    // If $18 ever became a real element, this index would have to move to another unused one, or
    // the high codes would turn into that element.
    return code < 64 ? kElements[code] : kElements[0x18];
}

// The array has an entry for each value a std::uint8_t can take, so callers index it with a raw
// code and no range check. It is a lookup table and not a C string: no entry is 0, so nothing ends
// it. Codes $10 and $11 both give 'r' and so compare as one element, while $25 gives 'P' and $26
// '&', although a cave file writes both as 'P'.
const char* MapCharOfCode() {
    struct Table {
        char chars[256];
        Table() : chars() {
            for (unsigned code = 0; code < 256; ++code) {
                chars[code] = ElementOf(static_cast<std::uint8_t>(code)).mapChar;
            }
        }
    };
    // A local static is constructed on the first call and kept until the program ends, so the
    // returned pointer stays good and later calls cost no rebuild.
    static const Table kTable;
    return kTable.chars;
}

// The high four bits choose the first digit and the low four the second: $2A gives 2 and 10, hence
// "$2a". Small codes keep their leading zero, as in "$05".
std::string CodeText(std::uint8_t code) {
    static const char kDigits[] = "0123456789abcdef";
    // The left operand must be a std::string: adding a char to the bare literal would move a
    // pointer instead of appending.
    return std::string("$") + kDigits[code >> 4] + kDigits[code & 0x0F];
}
