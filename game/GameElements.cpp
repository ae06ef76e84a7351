#include "GameElements.h"

namespace {

// By code, $00 to $3F; null where the game has no element.
constexpr const char* kNames[0x40] = {
    // $00
    "SPACE",
    "DIRT",
    "WALL",
    "MAGICWALL",
    "OUTBOX",
    "OUTBOXopen",
    "STEELWALLDESTRUCTABLE",
    "STEELWALL",
    // $08: fireflies facing left, up, right, down, then the same scanned
    "FIREFLYl",
    "FIREFLYu",
    "FIREFLYr",
    "FIREFLYd",
    "FIREFLYl",
    "FIREFLYu",
    "FIREFLYr",
    "FIREFLYd",
    // $10: boulders and diamonds, still and falling
    "BOULDER",
    "BOULDER",
    "BOULDERf",
    "BOULDERf",
    "DIAMOND",
    "DIAMOND",
    "DIAMONDf",
    "DIAMONDf",
    // $18: three unused, then the explosion to space
    nullptr,
    nullptr,
    nullptr,
    "EXPLOSION1",
    "EXPLOSION2",
    "EXPLOSION3",
    "EXPLOSION4",
    "EXPLOSION5",
    // $20: the explosion to a diamond, the in-box, Rockford appearing
    "DIAMONDBIRTH1",
    "DIAMONDBIRTH2",
    "DIAMONDBIRTH3",
    "DIAMONDBIRTH4",
    "DIAMONDBIRTH5",
    "INBOX",
    "GUYBIRTH1",
    "GUYBIRTH2",
    // $28
    "GUYBIRTH3",
    nullptr,
    "HEXPANDINGWALL",
    "HEXPANDINGWALL",
    nullptr,
    nullptr,
    nullptr,
    nullptr,
    // $30: butterflies facing down, left, up, right, then the same scanned
    "BUTTERFLYd",
    "BUTTERFLYl",
    "BUTTERFLYu",
    "BUTTERFLYr",
    "BUTTERFLYd",
    "BUTTERFLYl",
    "BUTTERFLYu",
    "BUTTERFLYr",
    // $38: Rockford, amoeba, four unused
    "GUY",
    "GUY",
    "AMOEBA",
    "AMOEBA",
    nullptr,
    nullptr,
    nullptr,
    nullptr,
};

}  // namespace

const char* GameElementName(std::uint8_t code) { return code < 0x40 ? kNames[code] : nullptr; }
