#pragma once
// The cave file of the whole game, as a cave editor loads it: one [game] of
// the caves in play order, each built from its definition (its seeds, random
// fill and objects, with the keys that make painted cells wrap as the game's
// buffer does) rather than from a map, with each level's diamonds needed
// and time, the diamond values, colours, amoeba and magic-wall times,
// intermissions as intermissions and every cave under the editor's name.

#include <string>

#include "CaveTable.h"

// A line that draws nothing is left out of the file; a rectangle is written
// with its corners in order, a direction of 8 or more as the cells it paints.
// playIndex selects one cave (its play index), or -1 writes every cave the
// table holds. gameName is the [game]'s Name (control characters become '_').
std::string MakeGameFile(const CaveTable& table, const std::string& gameName, int playIndex = -1);
