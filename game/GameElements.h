#pragma once
// The name a cave file gives each element code the first game uses (BOULDER,
// FIREFLYl, GUYBIRTH2, ...), for the objects and the random fill of a cave
// file built from the definitions: a scanned code has its element's name.

#include <cstdint>

// The cave file's name of a code, or null for a code the game does not use
// (and every code above $3F).
const char* GameElementName(std::uint8_t code);
