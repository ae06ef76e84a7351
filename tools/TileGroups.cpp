#include "TileGroups.h"

#include "outputs/CaveElements.h"

const TileGroup kTileGroupTable[kTileGroups] = {
    {"space", ' '},
    {"dirt", '.'},
    {"brick wall", 'w'},
    {"magic wall", 'M'},
    {"closed out-box", 'X'},
    {"open out-box", '%'},
    {"steel wall that explodes", 'E'},
    {"steel wall", 'W'},
    {"firefly", 'Q'},
    {"boulder", 'r'},
    {"falling boulder", 'R'},
    {"diamond", 'd'},
    {"falling diamond", 'D'},
    {"explosion to space", '*'},
    {"explosion to a diamond", '+'},
    {"in-box", 'P'},
    {"Rockford appearing", '&'},
    {"growing wall", 'x'},
    {"butterfly", 'B'},
    {"Rockford", '@'},
    {"amoeba", 'a'},
};

namespace {

// The group of each element kind, in the order of ElementKind; boulder and
// diamond give the lying one's group, the falling one follows it.
constexpr unsigned kGroupOfKind[] = {
    0,            // space
    1,            // dirt
    2,            // brick wall
    3,            // magic wall
    4,            // closed out-box
    5,            // open out-box
    6,            // steel wall that explodes
    7,            // steel wall
    8,            // firefly
    9,            // boulder (10 falling)
    11,           // diamond (12 falling)
    13,           // explosion to space
    14,           // explosion to diamond
    15,           // in-box
    16,           // Rockford appearing
    17,           // growing wall
    18,           // butterfly
    19,           // Rockford
    20,           // amoeba
    kTileGroups,  // unused
};

}  // namespace

unsigned TileGroupOf(std::uint8_t code) {
    const Element& element = ElementOf(code);
    const unsigned group = kGroupOfKind[static_cast<unsigned>(element.kind)];
    return element.falling ? group + 1 : group;
}
