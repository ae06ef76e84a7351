#pragma once
// The game's element codes as the lattice holds them: for each code its kind,
// its character in the text map, its letter in a cave file and what it counts
// as. One table for the text map, the counts, the JSON and the cave file.

#include <cstdint>
#include <string>

enum class ElementKind : std::uint8_t {
    space,
    dirt,
    brickWall,
    magicWall,
    outBoxClosed,
    outBoxOpen,
    steelWallExploding,
    steelWall,
    firefly,
    boulder,
    diamond,
    explosionToSpace,
    explosionToDiamond,
    inBox,
    rockfordAppearing,
    growingWall,
    butterfly,
    rockford,
    amoeba,
    unused,  // a code the game does not use
};

// The way a firefly or a butterfly faces.
enum class Facing : std::uint8_t { none, left, up, right, down };

struct Element {
    ElementKind kind;
    // The text map's character: the element's letter in a cave file, or for
    // a kind that has none a character of its own that is no such letter,
    // '?' for an unused code.
    char mapChar;
    // The letter the cave file gives the tile: an explosion is what it ends
    // as, Rockford appearing an in-box, a scanned code its element; the open
    // out-box and Rockford himself a character of the cave file's own map
    // codes; 0 for an unused code, which no cave file can hold.
    char caveChar;
    Facing facing;
    bool falling;  // a boulder or a diamond that falls
};

// The element of a lattice code; every code above $3F is unused.
const Element& ElementOf(std::uint8_t code);

// The text map's character of every code 0 to 255, made once from the
// element table (the maps of a whole game are 88,000 tiles): two tiles are
// the same element when their characters are.
const char* MapCharOfCode();

// A code as the outputs write it: "$" and two lowercase hexadecimal digits.
std::string CodeText(std::uint8_t code);

// The cave file's map code for the open out-box, which has no letter of the
// format's own: its character (the element's caveChar) and its name.
constexpr char kOpenOutBoxChar = '%';
constexpr const char* kOpenOutBoxName = "OUTBOXopen";
// The same for Rockford, so that a cave file's cave plays on from the
// moment of the dump instead of hatching him again from an in-box.
constexpr char kRockfordChar = '@';
constexpr const char* kRockfordName = "GUY";

// The characters of the text map that are no cave-file letter, with what
// they stand for, in the order the legend gives them.
struct OwnMapChar {
    char mapChar;
    const char* meaning;
};
constexpr OwnMapChar kOwnMapChars[] = {
    {'@', "Rockford"},
    {'&', "Rockford appearing"},
    {'*', "explosion to space"},
    {'+', "explosion to a diamond"},
    {kOpenOutBoxChar, "open out-box"},
    {'?', "code the game does not use"},
};
