#pragma once
// What the game library's tests share: the files of tests/fixtures/caves (a
// memory image with a table of 20 caves, the 100 maps a cave editor builds
// from it, the editor's own cave file of it), built into the test program
// so that a cross build's tests need no path to the source tree; and the
// characters those maps give each element code.

#include <cstdint>
#include <string>
#include <vector>

#include "C64Memory.h"
#include "CaveMap.h"

// The unpacked bytes of the fixtures' files.
const std::vector<std::uint8_t>& FixtureImage();  // 65536 bytes, address n at n
const std::string& FixtureMaps();                 // the editor's 100 maps
const std::string& FixtureGameFile();             // the editor's cave file

// All of a memory image as the reader sees it.
C64Memory MemoryOf(const std::vector<std::uint8_t>& image);

// The editor's map of a cave and level: 22 lines of 40 characters, joined
// with '\n'; empty when the heading is not in the file.
std::string FixtureMap(const std::string& caveName, unsigned level);

// A map in the fixture's characters: each element's letter in a cave file,
// and for those with none 'Y' open out-box, '@' Rockford, 'j' to 'n' the
// explosion's stages, '1' to '5' the explosion to a diamond, '6' to '8'
// Rockford appearing; '?' for a code the game does not use.
char FixtureChar(std::uint8_t code);
std::string FixtureText(const CaveMap& map);
