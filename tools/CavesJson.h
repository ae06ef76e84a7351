#pragma once
// caves.json: {"formatVersion": 1, "caves": [...]}, the caves in play order,
// each with its name, whether it is an intermission, its diamond values,
// colours, amoeba and magic-wall times, and its levels: the level, the
// diamonds needed, the time, the map in the text map's characters (22
// strings of 40) and its element codes (22 arrays of 40 numbers).

#include <string>
#include <vector>

#include "GameCaves.h"

std::string CavesJsonFile(const std::vector<GameCave>& caves);
