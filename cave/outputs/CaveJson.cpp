/*
 * Builds the JSON text by joining strings, without a JSON library. Small helpers each return one
 * finished value with no comma after it, and the caller puts the separators between them.
 * CaveJsonFile counts the cave once and hands the same counts to the parts that need them, while
 * the map, the codes and the place lists read the lattice again. Order and indentation are fixed
 * in the literals, so changing either changes the bytes of every file.
 */
#include "CaveJson.h"

#include "CaveCounts.h"
#include "CaveElements.h"
#include "LiveCaveName.h"
#include "TextMap.h"
#include "picture/C64ColourNames.h"

namespace {

std::string Number(unsigned value) { return std::to_string(value); }

std::string Bool(bool value) { return value ? "true" : "false"; }

// The value goes in exactly as given, so it must already be valid JSON: a caller with text adds
// the quotation marks itself, while numbers, objects and null are passed bare.
std::string Field(const char* name, const std::string& value) {
    return std::string("\"") + name + "\": " + value;
}

// Gives two members without braces, so that callers can add more members to the same object.
std::string PlaceFields(TilePlace place) {
    return Field("column", Number(place.column)) + ", " + Field("row", Number(place.row));
}

std::string FacingObject(const ByFacing& flies) {
    return "{" + Field("total", Number(flies.Total())) + ", " + Field("left", Number(flies.left)) +
           ", " + Field("up", Number(flies.up)) + ", " + Field("right", Number(flies.right)) +
           ", " + Field("down", Number(flies.down)) + "}";
}

// The map's characters are letters and punctuation,
// never a quotation mark or a backslash: a row needs no escapes.
std::string MapRows(const CaveFacts& facts) {
    std::string rows = "[\n";
    for (unsigned row = 0; row < kMapRows; ++row) {
        // The last row gets no comma, since JSON allows none before a closing bracket; the lists
        // below keep the same rule.
        rows += "    \"" + TextMapRow(facts, row) + "\"" + (row + 1 < kMapRows ? ",\n" : "\n");
    }
    return rows + "  ]";
}

// Codes are written in decimal, as JSON has no hexadecimal numbers: $18 at column 5, row 3 becomes
// {"code": 24, "column": 5, "row": 3}.
std::string UnusedList(const CaveCounts& counts) {
    std::string list = "[";
    for (std::size_t i = 0; i < counts.unused.size(); ++i) {
        const UnusedCode& unused = counts.unused[i];
        list += std::string(i == 0 ? "" : ", ") + "{" + Field("code", Number(unused.code)) + ", " +
                PlaceFields(unused.place) + "}";
    }
    return list + "]";
}

// The key names are what readers of the file look up, and they need not match the C++ fields:
// explosionsToDiamonds is filled from explosionsToDiamond, and outBoxesOpen from openOutBoxes.
std::string CountsObject(const CaveCounts& counts) {
    const std::string sep = ",\n    ";
    return "{\n    " + Field("diamonds", Number(counts.diamonds)) + sep +
           Field("diamondsFalling", Number(counts.diamondsFalling)) + sep +
           Field("boulders", Number(counts.boulders)) + sep +
           Field("bouldersFalling", Number(counts.bouldersFalling)) + sep +
           Field("fireflies", FacingObject(counts.fireflies)) + sep +
           Field("butterflies", FacingObject(counts.butterflies)) + sep +
           Field("amoeba", Number(counts.amoeba)) + sep +
           Field("magicWall", Number(counts.magicWall)) + sep +
           Field("growingWall", Number(counts.growingWall)) + sep +
           Field("explosionsToSpace", Number(counts.explosionsToSpace)) + sep +
           Field("explosionsToDiamonds", Number(counts.explosionsToDiamond)) + sep +
           Field("outBoxesOpen", Number(counts.openOutBoxes)) + sep +
           Field("outBoxesClosed", Number(counts.closedOutBoxes)) + sep +
           Field("outBoxesOnBorder", Number(counts.borderOutBoxes)) + sep +
           Field("inBoxes", Number(counts.inBoxes)) + sep +
           Field("rockfords", Number(counts.rockfords)) + sep +
           Field("unused", UnusedList(counts)) + "\n  }";
}

std::string ExitList(const CaveCounts& counts) {
    // Without this return an empty list would be written as a bracket pair split over two lines.
    if (counts.outBoxes.empty()) {
        return "[]";
    }
    std::string list = "[\n";
    for (std::size_t i = 0; i < counts.outBoxes.size(); ++i) {
        const OutBox& box = counts.outBoxes[i];
        list += "    {" + PlaceFields(box.place) + ", " + Field("open", Bool(box.open)) + ", " +
                Field("onBorder", Bool(box.onBorder)) + "}" +
                (i + 1 < counts.outBoxes.size() ? ",\n" : "\n");
    }
    return list + "  ]";
}

std::string RockfordObject(const CaveCounts& counts) {
    // With no Rockford the place still holds its default of column 0, row 0, which would read as a
    // real tile; null keeps the two apart.
    if (counts.rockfords == 0) {
        return "null";
    }
    return "{" + PlaceFields(counts.rockford) + ", " +
           Field("appearing", Bool(counts.rockfordAppearing)) + "}";
}

// The codes keep what the map merges: a boulder stored as $10 or $11 is 'r' in the map either way,
// but 16 or 17 here.
std::string CodeRows(const CaveFacts& facts) {
    std::string rows = "[\n";
    for (unsigned row = 0; row < kMapRows; ++row) {
        rows += "    [";
        for (unsigned column = 0; column < kMapColumns; ++column) {
            rows += (column == 0 ? "" : ", ") + Number(facts.CodeAt(column, row));
        }
        rows += std::string("]") + (row + 1 < kMapRows ? ",\n" : "\n");
    }
    return rows + "  ]";
}

// Every tile of the kinds, in row order, with whether Rockford is appearing.
std::string PlaceList(const CaveFacts& facts, bool rockfords) {
    // One walk serves two lists: rockfords true takes Rockford and Rockford appearing, false takes
    // in-boxes. Unlike the counts, which keep only the first Rockford's place, this gives the
    // place of each.
    std::string list;
    for (unsigned row = 0; row < kMapRows; ++row) {
        for (unsigned column = 0; column < kMapColumns; ++column) {
            const ElementKind kind = ElementOf(facts.CodeAt(column, row)).kind;
            const bool appearing = kind == ElementKind::rockfordAppearing;
            // The condition says what to skip. && binds tighter than ?:, so with rockfords set a
            // tile is skipped when it is neither of the two Rockford kinds.
            if (rockfords ? kind != ElementKind::rockford && !appearing
                          : kind != ElementKind::inBox) {
                continue;
            }
            // Asks whether the list is empty, not whether the column is 0, because skipped tiles
            // mean the first entry can come from anywhere.
            list +=
                std::string(list.empty() ? "" : ", ") + "{" +
                PlaceFields({static_cast<std::uint8_t>(column), static_cast<std::uint8_t>(row)}) +
                (rockfords ? ", " + Field("appearing", Bool(appearing)) : std::string()) + "}";
        }
    }
    return "[" + list + "]";
}

// The game's cave the live cave was built from, or null.
std::string DefinitionObject(const CaveFacts& facts) {
    const LiveCaveName* naming = facts.naming;
    // A best match that was not clear still has a name and level filled in, so the named flag
    // decides, not the name.
    if (naming == nullptr || !naming->named) {
        return "null";
    }
    return "{" + Field("name", "\"" + naming->name + "\"") + ", " +
           Field("level", Number(naming->level)) + ", " +
           Field("tilesAsAtStart", Number(naming->tilesAsAtStart)) + ", " +
           Field("diamondsNeeded", Number(naming->diamondsNeeded)) + ", " +
           Field("time", Number(naming->time)) + "}";
}

std::string ColourList(const CaveFacts& facts) {
    std::string list = "[";
    for (unsigned i = 0; i < 3; ++i) {
        // The masked code is at most 15, or 7 for the third colour, which keeps the index into the
        // names in range. A stored $F9 as the first colour gives 9.
        const std::uint8_t code = facts.DrawnColour(i);
        list += std::string(i == 0 ? "" : ", ") + "{" + Field("code", Number(code)) + ", " +
                Field("name", std::string("\"") + kC64ColourNames[code] + "\"") + "}";
    }
    return list + "]";
}

}  // namespace

std::string CaveJsonFile(const CaveFacts& facts) {
    const CaveCounts counts = CountCave(facts);
    const std::string sep = ",\n  ";
    // The format version is passed as text but comes out as the bare number 2, since Field adds no
    // quotation marks to a value.
    return "{\n  " + Field("formatVersion", "2") + sep + Field("width", Number(kMapColumns)) + sep +
           Field("height", Number(kMapRows)) + sep +
           Field("gameVersion", Number(facts.version_no)) + sep + Field("map", MapRows(facts)) +
           sep + Field("codes", CodeRows(facts)) + sep + Field("counts", CountsObject(counts)) +
           sep + Field("exits", ExitList(counts)) + sep +
           Field("rockford", RockfordObject(counts)) + sep +
           Field("rockfords", PlaceList(facts, true)) + sep +
           Field("inBoxes", PlaceList(facts, false)) + sep + Field("colours", ColourList(facts)) +
           sep + Field("definition", DefinitionObject(facts)) + "\n}\n";
}

EncodedOutput EncodeJsonOutput(const cOutputSource& source) {
    // The flag is constant: an unused code does not stop this output, because it can be listed as
    // a number.
    return {true, CaveJsonFile(source.Facts())};
}
