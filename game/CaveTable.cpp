/*
 * Reads the cave table out of a memory dump and turns it into CaveDefinition records plus notes.
 * ReadCaveTable first proves the table is there, loads all the pointers, then walks the caves in
 * play order and runs one cDefinitionReader on each that has a usable pointer of its own. The
 * reader writes into the caller's cave and note list, and its result decides whether the cave is
 * kept. The name and key functions all go through the play order table, so play index and table
 * entry stay two separate numberings.
 */
#include "CaveTable.h"

#include <cstdio>

#include "CaveMap.h"
#include "GameElements.h"

namespace {

// The pointer table's entry of each play index: four caves, an intermission.
constexpr unsigned kPlayOrder[kCaveCount] = {0, 1, 2,  3,  16, 4,  5,  6,  7,  17,
                                             8, 9, 10, 11, 18, 12, 13, 14, 15, 19};
// These are compared one by one with the dump before any pointer is read. The message for a
// mismatch spells the same values out as text, so the two must change together.
constexpr std::uint8_t kCheckBytes[4] = {0x44, 0x44, 0x48, 0x48};
// The bytes after an object's first byte, by its kind.
constexpr unsigned kObjectSize[4] = {3, 5, 6, 5};
// The first byte of a later fan version's 7-byte object.
constexpr std::uint8_t kRasterObject = 0x0F;

// The digits are a minimum width: a sum above $ffff comes out with five digits instead of being
// cut.
std::string Hex(unsigned value, int digits) {
    char text[16];
    std::snprintf(text, sizeof text, "$%0*x", digits, value);
    return text;
}

const char* KindName(ObjectKind kind) {
    switch (kind) {
        case ObjectKind::point:
            return "point";
        case ObjectKind::line:
            return "line";
        case ObjectKind::filledRectangle:
            return "filled rectangle";
        case ObjectKind::rectangle:
            return "rectangle";
    }
    return "object";
}

// Reads one definition, adding its notes; false when the cave is left out
// (its one note added).
class cDefinitionReader {
public:
    cDefinitionReader(const C64Memory& memory, CaveDefinition& cave, std::vector<TableNote>& notes)
        : memory(memory), cave(cave), notes(notes) {}

    // The range check asks for one byte past the header, because even a cave without objects needs
    // its end byte there.
    bool Read() {
        if (!memory.Covers(cave.address, kHeaderSize + 1)) {
            return LeaveOut("its definition at " + Hex(cave.address, 4) + " lies outside the dump");
        }
        for (unsigned i = 0; i < kHeaderSize; ++i) {
            cave.header[i] = Byte(i);
        }
        ReadHeader();
        for (unsigned k = 0; k < 4; ++k) {
            // A fill element with probability 0 is never painted, so an unknown code there does
            // not cost the cave; MakeGameFile relies on the same rule when it names the fill.
            if (cave.fillProbabilities[k] != 0 && !Known(cave.fillElements[k], 24 + k)) {
                return false;
            }
        }
        return ReadObjects();
    }

private:
    const C64Memory& memory;
    CaveDefinition& cave;
    std::vector<TableNote>& notes;
    // Held back until the end byte is reached, so that a cave left out halfway gets its one
    // caveLeftOut note and none about odd bytes.
    std::vector<TableNote> oddBytes;

    std::uint8_t Byte(unsigned offset) const { return memory.At(cave.address + offset); }

    void ReadHeader() {
        const auto& h = cave.header;
        cave.number = h[0];
        // The same byte serves both times, but a 0 becomes 999 for the amoeba and stays 0 for the
        // magic wall.
        cave.amoebaTime = h[1] == 0 ? 999U : h[1];
        cave.magicWallTime = h[1];
        cave.diamondValue = h[2];
        cave.extraDiamondValue = h[3];
        for (unsigned level = 0; level < kLevelCount; ++level) {
            cave.seeds[level] = h[4 + level];
            // The count is taken modulo 100, with 0 standing for 100: a byte of 110 gives 10, and
            // both 0 and 200 give 100.
            const unsigned needed = h[9 + level] % 100U;
            cave.diamondsNeeded[level] = needed == 0 ? 100U : needed;
            cave.time[level] = h[14 + level] == 0 ? 999U : h[14 + level];
        }
        cave.colours = {static_cast<std::uint8_t>(h[19] & 0x0F),
                        static_cast<std::uint8_t>(h[20] & 0x0F),
                        static_cast<std::uint8_t>(h[21] & 0x07)};
        for (unsigned k = 0; k < 4; ++k) {
            cave.fillElements[k] = h[24 + k];
            cave.fillProbabilities[k] = h[28 + k];
        }
    }

    bool ReadObjects() {
        unsigned offset = kHeaderSize;
        // Each turn starts on an object's first byte or the end byte. The end byte and the $0f
        // object are tested before the byte is split into kind and element, since $0f would
        // otherwise pass as a 3-byte point with the known element $0f, and the bytes after it
        // would be read out of step.
        while (true) {
            if (offset >= kMaxDefinitionSize) {
                return TooLong();
            }
            if (!memory.Covers(cave.address + offset, 1)) {
                return LeaveOut("its definition at " + Hex(cave.address, 4) +
                                " runs past the end of the dump");
            }
            const std::uint8_t first = Byte(offset);
            if (first == kEndOfObjects) {
                cave.size = static_cast<std::uint16_t>(offset + 1);
                break;
            }
            if (first == kRasterObject) {
                return LeaveOut("byte " + std::to_string(offset) +
                                " of its definition is a $0f object, which only a later fan "
                                "version of the game has");
            }
            CaveObject object;
            // The top two bits are the kind and the low six the element: $50 is kind 1, a line, of
            // element $10, a boulder. ObjectKind's values must therefore keep the order of
            // kObjectSize.
            object.kind = static_cast<ObjectKind>(first >> 6U);
            object.element = static_cast<std::uint8_t>(first & 0x3FU);
            object.offset = static_cast<std::uint16_t>(offset);
            const unsigned size = kObjectSize[first >> 6U];
            // The end byte has to fit after the object: a 5-byte object at offset 250 leaves
            // offset 255 for it, while one at 251 is too long.
            if (offset + size >= kMaxDefinitionSize) {
                return TooLong();
            }
            // Covers the object and the byte after it, so the reads below and the next turn's
            // first byte stay inside the dump.
            if (!memory.Covers(cave.address + offset, size + 1)) {
                return LeaveOut("its definition at " + Hex(cave.address, 4) +
                                " runs past the end of the dump");
            }
            object.x = Byte(offset + 1);
            object.y = Byte(offset + 2);
            if (object.kind == ObjectKind::line) {
                object.length = Byte(offset + 3);
                object.direction = Byte(offset + 4);
            } else if (object.kind != ObjectKind::point) {
                object.width = Byte(offset + 3);
                object.height = Byte(offset + 4);
                if (object.kind == ObjectKind::filledRectangle) {
                    object.fill = Byte(offset + 5);
                }
            }
            // The test stops at the first unknown code, so an object with two of them still adds a
            // single note.
            if (!Known(object.element, offset) ||
                (object.kind == ObjectKind::filledRectangle && !Known(object.fill, offset + 5))) {
                return false;
            }
            NoteOddBytes(object);
            cave.objects.push_back(object);
            offset += size;
        }
        notes.insert(notes.end(), oddBytes.begin(), oddBytes.end());
        return true;
    }

    // Whether the game has an element of this code; a cave that paints one it
    // has not is left out.
    bool Known(std::uint8_t code, unsigned offset) {
        if (GameElementName(code) != nullptr) {
            return true;
        }
        return LeaveOut("byte " + std::to_string(offset) + " of its definition gives element " +
                        Hex(code, 2) + ", which the game does not use");
    }

    void NoteOddBytes(const CaveObject& object) {
        // The object's name, made only for a note: most objects have none.
        const auto what = [&] {
            return cave.name + ": the " + KindName(object.kind) + " at byte " +
                   std::to_string(object.offset) + " of its definition";
        };
        if (object.kind == ObjectKind::line) {
            // A line that draws nothing gets this note alone, whatever its direction, as the
            // direction then has no effect.
            if (LineDrawsNothing(object.length)) {
                Note(what() + " has length " + std::to_string(object.length) +
                     ": it draws nothing");
            } else if (object.direction == 8) {
                Note(what() + " has direction 8: it goes 2 rows up a step, the row between filled");
            } else if (object.direction > 8) {
                Note(what() + " has direction " + std::to_string(object.direction) +
                     ": it is drawn as up");
            }
            return;
        }
        if (object.kind == ObjectKind::point) {
            return;
        }
        // Width and height are tested separately, so a rectangle with both at 0 gets two notes.
        if (object.width == 0) {
            Note(what() + " has width 0: it covers columns " + std::to_string(object.x - 1) +
                 " and " + std::to_string(object.x));
        }
        if (object.height == 0) {
            Note(what() + " has height 0: it covers rows " + std::to_string(object.Row() - 1) +
                 " and " + std::to_string(object.Row()));
        }
    }

    void Note(const std::string& text) {
        oddBytes.push_back({TableNote::oddByte, cave.name, text});
    }

    bool TooLong() {
        return LeaveOut("its definition at " + Hex(cave.address, 4) + " has no end byte within " +
                        std::to_string(kMaxDefinitionSize) + " bytes");
    }

    // Always returns false, so that a failing check can add the cave's note and end the reading in
    // one return statement.
    bool LeaveOut(const std::string& why) {
        notes.push_back({TableNote::caveLeftOut, cave.name, cave.name + " is left out: " + why});
        return false;
    }
};

}  // namespace

// The modulo keeps the index inside the table: play index 20 gives entry 0 again.
unsigned EntryOfPlayIndex(unsigned playIndex) { return kPlayOrder[playIndex % kCaveCount]; }

std::string CaveNameOfPlayIndex(unsigned playIndex) {
    const unsigned entry = EntryOfPlayIndex(playIndex);
    // Entries 0 to 15 are the lettered caves and 16 to 19 the intermissions: play index 5 is entry
    // 4, "Cave E", and play index 4 is entry 16, "Intermission 1".
    if (entry < 16) {
        return std::string("Cave ") + static_cast<char>('A' + entry);
    }
    return "Intermission " + std::to_string(entry - 15);
}

std::string CaveKeyOfPlayIndex(unsigned playIndex) {
    const unsigned entry = EntryOfPlayIndex(playIndex);
    if (entry < 16) {
        return std::string(1, static_cast<char>('A' + entry));
    }
    return "I" + std::to_string(entry - 15);
}

int PlayIndexOfCaveKey(const std::string& key) {
    std::string upper = key;
    for (char& c : upper) {
        if (c >= 'a' && c <= 'z') {
            c = static_cast<char>(c - 'a' + 'A');
        }
    }
    for (unsigned playIndex = 0; playIndex < kCaveCount; ++playIndex) {
        if (upper == CaveKeyOfPlayIndex(playIndex)) {
            return static_cast<int>(playIndex);
        }
    }
    return -1;
}

// Searches by play index because a cave left out closes the gap in the vector, so position and
// play index can differ. The pointer goes into caves and lasts only while that vector is not
// changed.
const CaveDefinition* CaveTable::CaveAt(unsigned playIndex) const {
    for (const CaveDefinition& cave : caves) {
        if (cave.playIndex == playIndex) {
            return &cave;
        }
    }
    return nullptr;
}

CaveTable ReadCaveTable(const C64Memory& memory) {
    CaveTable table;
    if (!memory.Covers(kCheckBytesAddress, sizeof kCheckBytes)) {
        table.reason = "No cave table: the dump does not hold the table's check bytes at " +
                       Hex(kCheckBytesAddress, 4);
        return table;
    }
    for (unsigned i = 0; i < sizeof kCheckBytes; ++i) {
        if (memory.At(kCheckBytesAddress + i) != kCheckBytes[i]) {
            std::string found;
            for (unsigned j = 0; j < sizeof kCheckBytes; ++j) {
                found += (j == 0 ? "" : " ") + Hex(memory.At(kCheckBytesAddress + j), 2).substr(1);
            }
            table.reason = "No cave table of the first game: the bytes at " +
                           Hex(kCheckBytesAddress, 4) + " are " + found + ", not 44 44 48 48";
            return table;
        }
    }
    if (!memory.Covers(kPointersAddress, 2 * kCaveCount)) {
        table.reason = "No cave table: the dump does not hold the table's pointers at " +
                       Hex(kPointersAddress, 4);
        return table;
    }
    // From here the table counts as found, even if every cave in it ends up left out.
    table.found = true;
    unsigned words[kCaveCount];
    // All words are read before any cave, as the search for shared pointers compares each with the
    // rest. The low byte comes first: bytes $00 $01 make $0100, a start of $592e.
    for (unsigned entry = 0; entry < kCaveCount; ++entry) {
        words[entry] = memory.At(kPointersAddress + 2 * entry) +
                       256U * memory.At(kPointersAddress + 2 * entry + 1);
    }
    for (unsigned playIndex = 0; playIndex < kCaveCount; ++playIndex) {
        CaveDefinition cave;
        cave.playIndex = playIndex;
        cave.entry = EntryOfPlayIndex(playIndex);
        cave.name = CaveNameOfPlayIndex(playIndex);
        cave.key = CaveKeyOfPlayIndex(playIndex);
        cave.intermission = cave.entry >= 16;
        cave.selectable = cave.entry < 16 && cave.entry % 4 == 0;
        // Kept as unsigned so that the sum cannot wrap: a word of $f000 gives $1482e, which the
        // limit below catches, where 16 bits would give a plausible $482e.
        const unsigned start = words[cave.entry] + kPointerBase;
        std::string shared;
        // Finds the lowest other entry with the same word, then searches the play order backwards
        // for its name. Each cave of a shared pair meets the other here, so both are left out.
        for (unsigned other = 0; other < kCaveCount; ++other) {
            if (other != cave.entry && words[other] == words[cave.entry] && shared.empty()) {
                for (unsigned p = 0; p < kCaveCount; ++p) {
                    if (EntryOfPlayIndex(p) == other) {
                        shared = CaveNameOfPlayIndex(p);
                    }
                }
            }
        }
        if (start > kLastDefinitionStart) {
            table.notes.push_back({TableNote::caveLeftOut, cave.name,
                                   cave.name + " is left out: its definition starts at " +
                                       Hex(start, 4) + ", above " + Hex(kLastDefinitionStart, 4)});
            continue;
        }
        if (!shared.empty()) {
            table.notes.push_back({TableNote::caveLeftOut, cave.name,
                                   cave.name + " is left out: its pointer is also " + shared +
                                       "'s, " + Hex(start, 4)});
            continue;
        }
        // The limit test above makes this cast lossless, and with offsets under 256 the reader
        // goes no higher than $fcfe.
        cave.address = static_cast<std::uint16_t>(start);
        if (cDefinitionReader(memory, cave, table.notes).Read()) {
            table.caves.push_back(std::move(cave));
        }
    }
    return table;
}
