/*
 * Tallies the lattice in one pass. CountCave starts from zeroed counts and walks the tiles row by
 * row, and CountTile looks each code up in the element table and adds it to the matching tally,
 * leaving the flies' direction to CountFacing. The walk's order is part of the result: the out-box
 * and unused lists come out in it, and it decides which Rockford is the first.
 */
#include "CaveCounts.h"

#include "CaveElements.h"

namespace {

void CountFacing(ByFacing& counts, Facing facing) {
    switch (facing) {
        case Facing::left:
            ++counts.left;
            break;
        case Facing::up:
            ++counts.up;
            break;
        case Facing::right:
            ++counts.right;
            break;
        case Facing::down:
            ++counts.down;
            break;
        case Facing::none:
            break;
    }
}

// The switch names every ElementKind and has no default, so a compiler that warns about unhandled
// enum values points here when a kind is added.
void CountTile(CaveCounts& counts, std::uint8_t code, TilePlace place) {
    const Element& element = ElementOf(code);
    switch (element.kind) {
        case ElementKind::diamond:
            ++counts.diamonds;
            counts.diamondsFalling += element.falling ? 1 : 0;
            break;
        case ElementKind::boulder:
            ++counts.boulders;
            counts.bouldersFalling += element.falling ? 1 : 0;
            break;
        case ElementKind::firefly:
            CountFacing(counts.fireflies, element.facing);
            break;
        case ElementKind::butterfly:
            CountFacing(counts.butterflies, element.facing);
            break;
        case ElementKind::amoeba:
            ++counts.amoeba;
            break;
        case ElementKind::magicWall:
            ++counts.magicWall;
            break;
        case ElementKind::growingWall:
            ++counts.growingWall;
            break;
        case ElementKind::explosionToSpace:
            ++counts.explosionsToSpace;
            break;
        case ElementKind::explosionToDiamond:
            ++counts.explosionsToDiamond;
            break;
        case ElementKind::inBox:
            ++counts.inBoxes;
            break;
        case ElementKind::outBoxOpen:
        // Both kinds share one list; the condition picks which of the two tallies the increment
        // reaches, so open plus closed equals the list's length.
        case ElementKind::outBoxClosed: {
            const bool open = element.kind == ElementKind::outBoxOpen;
            const bool border = OnBorder(place.column, place.row);
            counts.outBoxes.push_back({place, open, border});
            ++(open ? counts.openOutBoxes : counts.closedOutBoxes);
            counts.borderOutBoxes += border ? 1 : 0;
            break;
        }
        case ElementKind::rockford:
        case ElementKind::rockfordAppearing:
            // Tested before the increment below, so only the first one found sets the place: with
            // Rockfords in rows 3 and 9, row 3 is kept and the count is 2.
            if (counts.rockfords == 0) {
                counts.rockford = place;
                counts.rockfordAppearing = element.kind == ElementKind::rockfordAppearing;
            }
            ++counts.rockfords;
            break;
        case ElementKind::unused:
            // Stores the code from the lattice, not the table entry: $80 is looked up as the entry
            // of $18 but listed as $80.
            counts.unused.push_back({code, place});
            break;
        case ElementKind::space:
        case ElementKind::dirt:
        case ElementKind::brickWall:
        case ElementKind::steelWallExploding:
        case ElementKind::steelWall:
            break;
    }
}

}  // namespace

CaveCounts CountCave(const CaveFacts& facts) {
    CaveCounts counts;
    for (unsigned row = 0; row < kMapRows; ++row) {
        for (unsigned column = 0; column < kMapColumns; ++column) {
            const TilePlace place = {static_cast<std::uint8_t>(column),
                                     static_cast<std::uint8_t>(row)};
            CountTile(counts, facts.CodeAt(column, row), place);
        }
    }
    return counts;
}
