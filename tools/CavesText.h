#pragma once
// caves.txt: every cave's maps in the text map's characters, each map under
// a heading with the cave's name, the level, the diamonds needed and the
// time, a blank line between maps.

#include <string>
#include <vector>

#include "GameCaves.h"
#include "GameTable.h"

// The heading of one level's map: "Cave A, level 1: 12 diamonds needed, 150
// seconds".
std::string LevelHeading(const GameCave& cave, const GameLevel& level);

// The caves taken one at a time, each cave's maps built as it is written.
std::string CavesTextFile(const cChosenCaves& caves);
