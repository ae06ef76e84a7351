#pragma once
// Builds the 40 x 22 map of one level of a cave from its definition, as the
// game does when the cave starts: the level's random numbers fill rows 1 to
// 20, steel walls the border, then each object paints over what is there.
// Every painted cell wraps like the game's buffer of 40 bytes a row: a
// column past 39 goes on in the next row, one left of 0 in the row above,
// and a cell that ends outside the 22 rows is dropped. An intermission's
// map is built whole, though the game shows only its 20 x 12 corner.

#include <array>
#include <cstdint>

#include "CaveDefinition.h"

constexpr unsigned kMapWidth = 40;
constexpr unsigned kMapHeight = 22;
// The corner an intermission shows.
constexpr unsigned kIntermissionWidth = 20;
constexpr unsigned kIntermissionHeight = 12;

// Element codes the builder itself paints.
constexpr std::uint8_t kDirtCode = 0x01;
constexpr std::uint8_t kSteelWallCode = 0x07;

// One element code a cell, row by row (cell = row * 40 + column).
using CaveMap = std::array<std::uint8_t, kMapWidth * kMapHeight>;

// The map of level (1 to 5).
CaveMap BuildCaveMap(const CaveDefinition& cave, unsigned level);

// The game's random numbers: two bytes of state, seeded per level.
class cCaveRandom {
public:
    explicit cCaveRandom(std::uint8_t seed) : s2(seed) {}
    // One step; it returns the new first byte of the state.
    std::uint8_t Next();

private:
    std::uint8_t s1 = 0;
    std::uint8_t s2;
};

// A line's step in columns and rows for its stored direction: 0 to 7 go
// up, then clockwise; 8 goes 2 rows up (the builder fills the row between);
// above 8 it goes up.
struct LineStep {
    int columns;
    int rows;
};
LineStep LineStepOf(std::uint8_t direction);

// Whether a line's stored length draws nothing (0, and 128 to 255).
inline bool LineDrawsNothing(std::uint8_t length) { return length == 0 || length >= 128; }
