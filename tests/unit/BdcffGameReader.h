#pragma once
// The tests' own reader of a cave file holding a whole game, written from
// the format's notes rather than from the writer: each [cave]'s keys and
// objects, and each level's map built from them as a cave editor builds it
// (the random fill from RandSeed and RandomFill, the steel border, then the
// objects, with cells past the edges wrapped when the wrap keys say so).

#include <array>
#include <map>
#include <string>
#include <vector>

#include "CaveMap.h"

struct ReadCave {
    std::map<std::string, std::string> keys;  // each key's value
    std::vector<std::string> keyOrder;        // the keys in their order
    std::vector<std::string> objects;         // the [objects] lines
    std::array<CaveMap, 5> maps{};            // level 1 to 5
};

struct ReadGame {
    std::string error;  // empty when the file reads
    std::string name;   // the [game]'s Name
    std::string levels;
    std::vector<ReadCave> caves;
};

ReadGame ReadBdcffGame(const std::string& text);
