#include "BdcffFile.h"

#include <cstring>

#include "CaveElements.h"
#include "picture/C64ColourNames.h"

namespace {

// The first tile that holds an unused code, as its refusal; empty when none.
std::string UnusedRefusal(const CaveFacts& facts) {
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
    for (const char* p = inputName; *p != '\0'; ++p) {
        if (*p == '/' || *p == '\\') {
            name = p + 1;
        }
    }
    std::string result(name);
    for (char& c : result) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte < 0x20 || byte == 0x7F) {
            c = '_';
        }
    }
    return result;
}

BdcffResult MakeBdcffFile(const CaveFacts& facts) {
    const std::string refusal = UnusedRefusal(facts);
    if (!refusal.empty()) {
        return {false, refusal};
    }
    std::string map;
    bool openOutBox = false;
    for (unsigned row = 0; row < kMapRows; ++row) {
        for (unsigned column = 0; column < kMapColumns; ++column) {
            const char letter = ElementOf(facts.CodeAt(column, row)).caveChar;
            openOutBox = openOutBox || letter == kOpenOutBoxChar;
            map += letter;
        }
        map += '\n';
    }

    const std::string name = CaveNameOf(facts.inputName);
    std::string text = "[BDCFF]\nVersion=0.5\n[game]\nName=" + name + "\n";
    if (openOutBox) {
        text += std::string("[mapcodes]\nLength=1\n") + kOpenOutBoxChar + "=" + kOpenOutBoxName +
                "\n[/mapcodes]\n";
    }
    text += "[cave]\nName=" + name +
            "\nSize=40 22\nEngine=" + (facts.version_no == 2 ? "BD2" : "BD1") + "\nColors=";
    for (unsigned i = 0; i < 3; ++i) {
        text += std::string(i == 0 ? "" : " ") + kC64ColourNames[facts.DrawnColour(i)];
    }
    text +=
        "\nRemark=Made from a memory dump: the cave's time, the diamonds needed and their value "
        "are not known from the map and left to the engine's defaults.\n";
    text += "[map]\n" + map + "[/map]\n[/cave]\n[/game]\n[/BDCFF]\n";
    return {true, text};
}
