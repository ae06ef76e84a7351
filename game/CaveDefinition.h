#pragma once
// One cave of the first game as its definition in memory describes it: the
// 32-byte header read into named values, and the objects that paint its map
// over the random fill (CaveMap.h builds the map of a level from it).

#include <array>
#include <cstdint>
#include <string>
#include <vector>

// The game has 20 caves (16 caves and 4 intermissions), each in 5 levels.
constexpr unsigned kCaveCount = 20;
constexpr unsigned kLevelCount = 5;
// A definition's header, before its objects.
constexpr unsigned kHeaderSize = 32;
// The byte that ends the objects.
constexpr std::uint8_t kEndOfObjects = 0xFF;

// The kind of an object, as the top two bits of its first byte give it.
enum class ObjectKind : std::uint8_t {
    point = 0,            // one cell
    line = 1,             // length cells, one step in direction each
    filledRectangle = 2,  // edge cells in element, inner cells in fill
    rectangle = 3,        // the edge cells only
};

// One object as the definition holds it: the stored values, unconverted,
// so that the map builder and a cave file's writer read the same bytes.
struct CaveObject {
    ObjectKind kind = ObjectKind::point;
    std::uint8_t element = 0;    // the first byte's low six bits
    std::uint8_t x = 0;          // the column
    std::uint8_t y = 0;          // the stored row: the cave's row plus 2
    std::uint8_t length = 0;     // line
    std::uint8_t direction = 0;  // line: 0 up, then clockwise to 7 up-left
    std::uint8_t width = 0;      // rectangles
    std::uint8_t height = 0;     // rectangles
    std::uint8_t fill = 0;       // filled rectangle: the inner cells' element
    std::uint16_t offset = 0;    // where the object begins in the definition

    // The cave's row of y: stored rows 0 and 1 lie above the map.
    int Row() const { return static_cast<int>(y) - 2; }
};

struct CaveDefinition {
    // Where the cave stands in the pointer table (0-15 caves A to P, 16-19
    // intermissions 1 to 4) and in the order the game plays them.
    unsigned entry = 0;
    unsigned playIndex = 0;
    // "Cave A" ... "Cave P", "Intermission 1" ... "Intermission 4".
    std::string name;
    // The short name a user picks the cave by: "A" ... "P", "I1" ... "I4".
    std::string key;
    bool intermission = false;
    // A player may start at it (caves A, E, I and M).
    bool selectable = false;

    // The definition's address and its size: header, objects and end byte.
    std::uint16_t address = 0;
    std::uint16_t size = 0;
    std::array<std::uint8_t, kHeaderSize> header{};

    std::uint8_t number = 0;  // header byte 0, unused by the game's cave choice
    // Header byte 1 serves both for every level; the amoeba's 0 stands for 999.
    unsigned amoebaTime = 0;
    unsigned magicWallTime = 0;
    unsigned diamondValue = 0;       // points per diamond
    unsigned extraDiamondValue = 0;  // points per diamond once enough are collected
    std::array<std::uint8_t, kLevelCount> seeds{};
    // Read modulo 100, 0 standing for 100.
    std::array<unsigned, kLevelCount> diamondsNeeded{};
    // The game's seconds, 0 standing for 999.
    std::array<unsigned, kLevelCount> time{};
    // The three foreground colours as C64 colour codes (the third has only
    // three bits); border and background are black.
    std::array<std::uint8_t, 3> colours{};
    std::array<std::uint8_t, 4> fillElements{};
    std::array<std::uint8_t, 4> fillProbabilities{};

    std::vector<CaveObject> objects;
};
