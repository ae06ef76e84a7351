/*
 * Writes the caves of a CaveTable as one text file, with objects and random fill as instructions,
 * not as finished cells. MakeGameFile writes the frame and picks the caves, CaveText writes a
 * cave's settings, and ObjectLine turns each object into start and end coordinates. Those
 * coordinates have to describe the same cells that BuildCaveMap paints, so the line steps and the
 * no-draw rule come from CaveMap.h.
 */
#include "GameFile.h"

#include <initializer_list>

#include "CaveMap.h"
#include "GameElements.h"

namespace {

// The names a cave file gives the C64's 16 colours, by colour code.
constexpr const char* kColourNames[16] = {
    "Black",  "White", "Red",      "Cyan",  "Purple", "Green",      "Blue",      "Yellow",
    "Orange", "Brown", "LightRed", "Gray1", "Gray2",  "LightGreen", "LightBlue", "Gray3",
};

// A table read by ReadCaveTable holds only codes the game uses; any other
// is written as a name no reader takes, never as another element.
std::string NameOf(std::uint8_t code) {
    // The null test has to come first, because building a std::string from a null pointer is
    // undefined.
    const char* name = GameElementName(code);
    return name != nullptr ? name : "UNKNOWN";
}

std::string Numbers(std::initializer_list<int> values) {
    std::string text;
    for (int value : values) {
        text += (text.empty() ? "" : " ") + std::to_string(value);
    }
    return text;
}

// Takes any container with at least kLevelCount numbers. Seeds held as bytes still come out as
// decimal numbers, since std::to_string promotes them to int.
template <typename Values>
std::string Five(const Values& values) {
    std::string text;
    for (unsigned level = 0; level < kLevelCount; ++level) {
        text += (level == 0 ? "" : " ") + std::to_string(values[level]);
    }
    return text;
}

// The corners of a rectangle's columns or rows, first to last.
void Span(int first, unsigned size, int& low, int& high) {
    // Must give the same corners as the Span in CaveMap.cpp: first 5 with size 3 covers 5 to 7,
    // and with size 0 covers 4 to 5.
    const int far = first + static_cast<int>(size) - 1;
    low = far < first ? far : first;
    high = far < first ? first : far;
}

// The object's line, or nothing for a line that draws nothing.
std::string ObjectLine(const CaveObject& object) {
    const int x = object.x;
    const int row = object.Row();
    switch (object.kind) {
        case ObjectKind::point:
            return "Point=" + Numbers({x, row}) + " " + NameOf(object.element) + "\n";
        case ObjectKind::line: {
            if (LineDrawsNothing(object.length)) {
                return std::string();
            }
            const LineStep step = LineStepOf(object.direction);
            // The start cell counts toward the length, so the end lies length - 1 steps away:
            // length 5 in direction 1 from column 3, row 10 ends at column 7, row 6. Direction 8
            // with length 3 from row 10 ends at row 6, and the plain vertical line between them
            // includes the rows stepped over. The end may lie outside the map.
            const int steps = object.length - 1;
            return "Line=" + Numbers({x, row, x + steps * step.columns, row + steps * step.rows}) +
                   " " + NameOf(object.element) + "\n";
        }
        case ObjectKind::filledRectangle:
        case ObjectKind::rectangle: {
            int left = 0;
            int right = 0;
            int top = 0;
            int bottom = 0;
            Span(x, object.width, left, right);
            Span(row, object.height, top, bottom);
            const std::string corners = Numbers({left, top, right, bottom});
            if (object.kind == ObjectKind::rectangle) {
                return "Rectangle=" + corners + " " + NameOf(object.element) + "\n";
            }
            return "FillRect=" + corners + " " + NameOf(object.element) + " " +
                   NameOf(object.fill) + "\n";
        }
    }
    return std::string();
}

std::string CaveText(const CaveDefinition& cave) {
    // The last two numbers are the last visible column and row, counted from 0, so 19 11 stands
    // for the 20 x 12 corner.
    std::string text = "[cave]\nName=" + cave.name + "\nSize=40 22 0 0 " +
                       (cave.intermission ? "19 11" : "39 21") + "\nEngine=BD1\n";
    text += std::string("Intermission=") + (cave.intermission ? "true" : "false") + "\n";
    if (!cave.selectable) {
        text += "Selectable=false\n";
    }
    text += "Colors=";
    for (unsigned i = 0; i < cave.colours.size(); ++i) {
        text += std::string(i == 0 ? "" : " ") + kColourNames[cave.colours[i] & 0x0FU];
    }
    text +=
        "\nDiamondsRequired=" + Five(cave.diamondsNeeded) + "\nCaveTime=" + Five(cave.time) +
        "\nDiamondValue=" +
        Numbers({static_cast<int>(cave.diamondValue), static_cast<int>(cave.extraDiamondValue)});
    // The definition has one amoeba and one magic-wall time for all levels, while the file lists a
    // value per level, so each is repeated.
    const unsigned amoeba[kLevelCount] = {cave.amoebaTime, cave.amoebaTime, cave.amoebaTime,
                                          cave.amoebaTime, cave.amoebaTime};
    const unsigned magic[kLevelCount] = {cave.magicWallTime, cave.magicWallTime, cave.magicWallTime,
                                         cave.magicWallTime, cave.magicWallTime};
    text += "\nAmoebaTime=" + Five(amoeba) + "\nMagicWallTime=" + Five(magic) +
            "\nRandSeed=" + Five(cave.seeds) + "\nRandomFill=";
    for (unsigned k = 0; k < 4; ++k) {
        // A probability of 0 never paints its element, so any name serves.
        const std::uint8_t element =
            cave.fillProbabilities[k] == 0 && GameElementName(cave.fillElements[k]) == nullptr
                ? kDirtCode
                : cave.fillElements[k];
        text +=
            (k == 0 ? "" : " ") + NameOf(element) + " " + std::to_string(cave.fillProbabilities[k]);
    }
    text +=
        "\nBorderProperties.objectwraparound=true\nBorderProperties.lineshift=true\n[objects]\n";
    // Stored order matters here as in the map, because later objects cover earlier ones.
    for (const CaveObject& object : cave.objects) {
        text += ObjectLine(object);
    }
    text += "[/objects]\n[/cave]\n";
    return text;
}

}  // namespace

std::string MakeGameFile(const CaveTable& table, const std::string& gameName, int playIndex) {
    std::string name = gameName;
    for (char& c : name) {
        // The cast keeps bytes from $80 up, such as those of UTF-8 letters, from counting as
        // negative and being replaced where char is signed. Replacing line breaks keeps the name
        // from starting a new line of the file.
        const auto byte = static_cast<unsigned char>(c);
        if (byte < 0x20 || byte == 0x7F) {
            c = '_';
        }
    }
    std::string text = "[BDCFF]\nVersion=0.5\n[game]\nName=" + name + "\nLevels=5\n";
    for (const CaveDefinition& cave : table.caves) {
        // The sign is tested before the cast, which would turn -1 into a huge index. Choosing a
        // cave that was left out gives a [game] with no cave in it.
        if (playIndex < 0 || cave.playIndex == static_cast<unsigned>(playIndex)) {
            text += CaveText(cave);
        }
    }
    text += "[/game]\n[/BDCFF]\n";
    return text;
}
