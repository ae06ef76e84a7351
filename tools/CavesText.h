#pragma once
// caves.txt: every cave's maps in the text map's characters, each map under
// a heading with the cave's name, the level, the diamonds needed and the
// time, a blank line between maps.

#include <string>
#include <vector>

#include "GameCaves.h"

// The heading of one level's map: "Cave A, level 1: 12 diamonds needed, 150
// seconds".
std::string LevelHeading(const GameCave& cave, const GameLevel& level);

std::string CavesTextFile(const std::vector<GameCave>& caves);

// The text map's character of every code 0 to 255, made once from the
// element table: the maps of a whole game are 88,000 tiles.
const char* TextMapChars();
