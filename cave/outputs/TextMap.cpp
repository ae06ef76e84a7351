/*
 * Builds the text output as one string: the map row by row, the cave's name line if there is one,
 * the legend and the counts. EncodeTextOutput fetches the facts once and CaveTextFile joins the
 * parts, with CountsText turning the result of CountCave into lines. The helpers differ in who
 * ends a line, which matters when parts are moved: FacingText and CountsText end their own, while
 * PlaceText and TextMapRow leave that to the caller.
 */
#include "TextMap.h"

#include "CaveCounts.h"
#include "CaveElements.h"
#include "LiveCaveName.h"

namespace {

std::string Number(unsigned value) { return std::to_string(value); }

std::string PlaceText(TilePlace place) {
    return "column " + Number(place.column) + ", row " + Number(place.row);
}

std::string FacingText(const ByFacing& flies) {
    return Number(flies.Total()) + " (left " + Number(flies.left) + ", up " + Number(flies.up) +
           ", right " + Number(flies.right) + ", down " + Number(flies.down) + ")\n";
}

std::string CountsText(const CaveCounts& counts) {
    std::string text;
    text += "Diamonds: " + Number(counts.diamonds) + " (" + Number(counts.diamondsFalling) +
            " falling)\n";
    text += "Boulders: " + Number(counts.boulders) + " (" + Number(counts.bouldersFalling) +
            " falling)\n";
    text += "Fireflies: " + FacingText(counts.fireflies);
    text += "Butterflies: " + FacingText(counts.butterflies);
    text += "Amoeba: " + Number(counts.amoeba) + "\n";
    text += "Magic wall: " + Number(counts.magicWall) + "\n";
    text += "Growing wall: " + Number(counts.growingWall) + "\n";
    text += "Explosions: " + Number(counts.explosionsToSpace) + " to space, " +
            Number(counts.explosionsToDiamond) + " to diamonds\n";
    text += "Out-boxes: " + Number(counts.openOutBoxes) + " open, " +
            Number(counts.closedOutBoxes) + " closed, " + Number(counts.borderOutBoxes) +
            " on the border\n";
    // Each box gets an indented line under the totals, such as "  open at column 5, row 3, on the
    // border".
    for (const OutBox& box : counts.outBoxes) {
        text += std::string("  ") + (box.open ? "open" : "closed") + " at " + PlaceText(box.place) +
                (box.onBorder ? ", on the border" : "") + "\n";
    }
    text += "Rockford: ";
    if (counts.rockfords == 0) {
        text += "none\n";
    } else {
        // Only one place is printed however many there are; above one, the number follows, as in
        // "column 3, row 2, appearing (2 in the cave)".
        text += PlaceText(counts.rockford) + (counts.rockfordAppearing ? ", appearing" : "");
        if (counts.rockfords > 1) {
            text += " (" + Number(counts.rockfords) + " in the cave)";
        }
        text += "\n";
    }
    text += "In-boxes: " + Number(counts.inBoxes) + "\n";
    if (counts.unused.empty()) {
        text += "Unused codes: none\n";
    } else {
        text += "Unused codes: " + Number(static_cast<unsigned>(counts.unused.size())) + "\n";
        for (const UnusedCode& unused : counts.unused) {
            text += "  " + CodeText(unused.code) + " at " + PlaceText(unused.place) + "\n";
        }
    }
    return text;
}

}  // namespace

std::string TextMapRow(const CaveFacts& facts, unsigned row) {
    // Made at full width and then filled by index, so the row's length is kMapColumns whatever the
    // tiles are.
    std::string line(kMapColumns, ' ');
    for (unsigned column = 0; column < kMapColumns; ++column) {
        line[column] = ElementOf(facts.CodeAt(column, row)).mapChar;
    }
    return line;
}

std::string CaveTextFile(const CaveFacts& facts) {
    std::string text;
    for (unsigned row = 0; row < kMapRows; ++row) {
        text += TextMapRow(facts, row) + "\n";
    }
    // Without a naming the line and its blank line are both left out; the legend brings its own
    // blank line.
    if (facts.naming != nullptr) {
        text += "\nCave: " + facts.naming->Line() + "\n";
    }
    text += "\nLetters as in BDCFF cave files; the other characters:\n";
    for (const OwnMapChar& own : kOwnMapChars) {
        // The std::string has to come first: a bare literal plus a character would move a pointer
        // instead of joining text.
        text += std::string("  ") + own.mapChar + "  " + own.meaning + "\n";
    }
    text += "\n" + CountsText(CountCave(facts));
    return text;
}

EncodedOutput EncodeTextOutput(const cOutputSource& source) {
    return {true, CaveTextFile(source.Facts())};
}
