/*
 * Turns the facts of a drawn cave into the text of a BDCFF file. MakeBdcffFile first looks for a
 * tile code the game does not use and, on finding one, returns the refusal in place of the file.
 * Otherwise it builds the map, noting which letters need a mapcodes entry, and then joins header,
 * keys and map. The keys hold the level's values where the cave was named, else a remark that they
 * are unknown.
 */
#include "BdcffFile.h"

#include <cstring>
#include <utility>

#include "CaveElements.h"
#include "LiveCaveName.h"
#include "picture/C64ColourNames.h"

namespace {

// The first tile that holds an unused code, as its refusal; empty when none.
std::string UnusedRefusal(const CaveFacts& facts) {
    // Searched row by row, so the refusal names the topmost such tile, and the leftmost in its
    // row; both numbers count from 0.
    for (unsigned row = 0; row < kMapRows; ++row) {
        for (unsigned column = 0; column < kMapColumns; ++column) {
            const std::uint8_t code = facts.CodeAt(column, row);
            if (ElementOf(code).kind == ElementKind::unused) {
                return "!Element code " + CodeText(code) + " at column " + std::to_string(column) +
                       ", row " + std::to_string(row) +
                       " is not one the game uses: no cave file made!";
            }
        }
    }
    return std::string();
}

}  // namespace

std::string CaveNameOf(const char* inputName) {
    const char* name = inputName;
    // Either separator moves the start, so "a/b\c.bin" gives "c.bin"; the extension stays, and a
    // name ending in a separator gives an empty result.
    for (const char* p = inputName; *p != '\0'; ++p) {
        if (*p == '/' || *p == '\\') {
            name = p + 1;
        }
    }
    std::string result(name);
    for (char& c : result) {
        // Unsigned, since a signed char from 0x80 up would be negative and be replaced as a
        // control character. A line break left in the name would split the Name line in two.
        const auto byte = static_cast<unsigned char>(c);
        if (byte < 0x20 || byte == 0x7F) {
            c = '_';
        }
    }
    return result;
}

namespace {

// The cave's own keys where the table named it: that level's time and
// diamond values, and the diamonds the cave can still be won with: the
// level's need less the diamonds gone from its start map (at least 0),
// never more than the diamonds now in the cave.
std::string NamedCaveKeys(const LiveCaveName& naming, unsigned diamondsNow) {
    // Each subtraction is made only where it cannot wrap below 0. With 20 diamonds at the start,
    // 15 now and 12 needed, 5 are gone and 7 required; with 4 now, 16 are gone and 0 required.
    const unsigned gone =
        naming.startDiamonds > diamondsNow ? naming.startDiamonds - diamondsNow : 0;
    unsigned required = naming.diamondsNeeded > gone ? naming.diamondsNeeded - gone : 0;
    // With 10 at the start, 10 now and 12 needed, nothing is gone and 12 is cut to 10.
    if (required > diamondsNow) {
        required = diamondsNow;
    }
    const std::string n = std::to_string(naming.diamondsNeeded);
    return "CaveTime=" + std::to_string(naming.time) +
           "\nDiamondsRequired=" + std::to_string(required) +
           "\nDiamondValue=" + std::to_string(naming.diamondValue) + " " +
           std::to_string(naming.extraDiamondValue) + "\nRemark=Made from a memory dump of " +
           naming.Line() + ". DiamondsRequired is the level's " + n + " less the " +
           std::to_string(gone) + " diamonds gone from its start map's " +
           std::to_string(naming.startDiamonds) + " (at least 0), and no more than the " +
           std::to_string(diamondsNow) + " now in the cave.\n";
}

std::string UnnamedRemark(const LiveCaveName* naming) {
    std::string text = "Remark=Made from a memory dump";
    // A naming that is present but did not name the cave still adds its line to the remark.
    if (naming != nullptr) {
        text += "; the cave is " + naming->Line();
    }
    return text +
           ": the cave's time, the diamonds needed and their value are not known from the map "
           "and left to the engine's defaults.\n";
}

}  // namespace

BdcffResult MakeBdcffFile(const CaveFacts& facts) {
    const std::string refusal = UnusedRefusal(facts);
    if (!refusal.empty()) {
        return {false, refusal};
    }
    // The map is built before the header text, because the mapcodes section stands ahead of it and
    // lists just the letters that occur.
    std::string map;
    bool openOutBox = false;
    bool rockford = false;
    for (unsigned row = 0; row < kMapRows; ++row) {
        for (unsigned column = 0; column < kMapColumns; ++column) {
            const char letter = ElementOf(facts.CodeAt(column, row)).caveChar;
            openOutBox = openOutBox || letter == kOpenOutBoxChar;
            rockford = rockford || letter == kRockfordChar;
            map += letter;
        }
        map += '\n';
    }

    const std::string name = CaveNameOf(facts.inputName);
    const LiveCaveName* naming = facts.naming;
    const bool named = naming != nullptr && naming->named;
    std::string text = "[BDCFF]\nVersion=0.5\n[game]\nName=" + name + "\n";
    if (openOutBox || rockford) {
        text += "[mapcodes]\nLength=1\n";
        if (openOutBox) {
            text += std::string(1, kOpenOutBoxChar) + "=" + kOpenOutBoxName + "\n";
        }
        if (rockford) {
            text += std::string(1, kRockfordChar) + "=" + kRockfordName + "\n";
        }
        text += "[/mapcodes]\n";
    }
    text += "[cave]\nName=" +
            (named ? naming->name + ", level " + std::to_string(naming->level) : name) +
            "\nSize=40 22\nEngine=" + (facts.version_no == 2 ? "BD2" : "BD1") + "\nColors=";
    for (unsigned i = 0; i < 3; ++i) {
        text += std::string(i == 0 ? "" : " ") + kC64ColourNames[facts.DrawnColour(i)];
    }
    text += "\n";
    text += named ? NamedCaveKeys(*naming, DiamondsOf(facts.lattice)) : UnnamedRemark(naming);
    text += "[map]\n" + map + "[/map]\n[/cave]\n[/game]\n[/BDCFF]\n";
    return {true, text};
}

EncodedOutput EncodeBdcffOutput(const cOutputSource& source) {
    // The text is passed on in both cases: the file when made is true, the refusal when it is
    // false.
    BdcffResult cave = MakeBdcffFile(source.Facts());
    return {cave.made, std::move(cave.text)};
}
