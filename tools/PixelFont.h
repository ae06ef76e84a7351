#pragma once
// The sheet's own lettering: a plain 5 x 7 pixel font of the printable ASCII
// characters (with an eighth row for the descenders of g, j, p, q and y), drawn for this program
// (it is not the game's character set, so that no text on the sheet can be taken for the game's
// graphics).

#include <cstdint>

constexpr unsigned kGlyphWidth = 5;
constexpr unsigned kGlyphHeight = 8;
// The rows above the descenders' row.
constexpr unsigned kGlyphBodyHeight = 7;

// The kGlyphHeight rows of a character's glyph, top first, one bit a pixel with the
// leftmost pixel in bit 4. A character outside ' ' to '~' gets the glyph
// of '?'.
const std::uint8_t* GlyphRows(char c);
