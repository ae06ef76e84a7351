// Fuzz target over the game library (game/): the reading of the cave table,
// the map of every cave and level, and the cave file of the whole game.
// The input's first byte chooses how its bytes become C64 memory:
// - even: the check bytes and 20 pointers in a 64 KiB image, definition i
//   at $6000 + i * (byte 1 + 1), the input's bytes from byte 2 laid out
//   from $6000 (the definitions' bytes, as a fuzzer can change them);
// - odd: bytes 1 and 2 the first address (little-endian), the rest the
//   memory from there (the table in memory that may not hold all of it).
//
// What every run must show:
// - no table: a one-line reason, no caves, no notes;
// - a table: every cave either read or left out with exactly one note
//   that names it; each cave read in play order with its own name, a size
//   of at most 256 bytes that the memory holds, its header the memory's
//   bytes, its objects in order inside it; every note one line;
// - every level's map of every cave built; the cave file of the whole game,
//   read back with the tests' own reader, gives each of them (element by
//   element); the file of
//   one cave holds that cave alone.

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "BdcffGameReader.h"
#include "CaveMap.h"
#include "CaveTable.h"
#include "GameElements.h"
#include "GameFile.h"

namespace {

[[noreturn]] void Fail(const std::string& what) {
    std::fprintf(stderr, "cave table: %s\n", what.c_str());
    std::abort();
}

bool OneLine(const std::string& text) {
    return !text.empty() && text.find('\n') == std::string::npos &&
           text.find('\r') == std::string::npos;
}

void CheckTable(const C64Memory& memory, const CaveTable& table) {
    if (!table.found) {
        if (!OneLine(table.reason) || !table.caves.empty() || !table.notes.empty()) {
            Fail("no table, but not one reason alone");
        }
        return;
    }
    if (!table.reason.empty()) {
        Fail("a table with a reason");
    }
    unsigned next = 0;
    for (const CaveDefinition& cave : table.caves) {
        if (cave.playIndex < next || cave.playIndex >= kCaveCount) {
            Fail("caves out of play order");
        }
        next = cave.playIndex + 1;
        if (cave.name != CaveNameOfPlayIndex(cave.playIndex) ||
            PlayIndexOfCaveKey(cave.key) != static_cast<int>(cave.playIndex)) {
            Fail("a cave under another's name: " + cave.name);
        }
        if (cave.size > kMaxDefinitionSize || cave.size < kHeaderSize + 1 ||
            !memory.Covers(cave.address, cave.size) || cave.address > kLastDefinitionStart ||
            memory.At(cave.address + cave.size - 1U) != kEndOfObjects) {
            Fail(cave.name + ": a definition the memory does not hold as it was read");
        }
        for (unsigned i = 0; i < kHeaderSize; ++i) {
            if (cave.header[i] != memory.At(cave.address + i)) {
                Fail(cave.name + ": a header byte not the memory's");
            }
        }
        unsigned offset = kHeaderSize;
        for (const CaveObject& object : cave.objects) {
            if (object.offset < offset || object.offset >= cave.size - 1U ||
                memory.At(cave.address + object.offset) >> 6U !=
                    static_cast<unsigned>(object.kind)) {
                Fail(cave.name + ": an object out of its place");
            }
            offset = object.offset + 1U;
        }
    }
    for (unsigned playIndex = 0; playIndex < kCaveCount; ++playIndex) {
        const std::string name = CaveNameOfPlayIndex(playIndex);
        unsigned leftOut = 0;
        for (const TableNote& note : table.notes) {
            if (!OneLine(note.text) || note.text.compare(0, note.cave.size(), note.cave) != 0) {
                Fail("a note that is not one line naming its cave: " + note.text);
            }
            leftOut += note.cave == name && note.kind == TableNote::caveLeftOut ? 1U : 0U;
        }
        if ((table.CaveAt(playIndex) == nullptr) != (leftOut == 1) || leftOut > 1) {
            Fail(name + ": neither read nor left out with one note");
        }
    }
}

// The same element in every cell: a cave file names an element, so a code
// and its twin (a scanned firefly, the second boulder code) read back as one.
bool SameElements(const CaveMap& read, const CaveMap& built) {
    for (std::size_t cell = 0; cell < built.size(); ++cell) {
        const char* name = GameElementName(built[cell]);
        if (name == nullptr || GameElementName(read[cell]) == nullptr ||
            std::string(name) != GameElementName(read[cell])) {
            return false;
        }
    }
    return true;
}

void CheckGameFile(const CaveTable& table) {
    const ReadGame game = ReadBdcffGame(MakeGameFile(table, "fuzz"));
    if (!game.error.empty()) {
        Fail("the game file does not read: " + game.error);
    }
    if (game.caves.size() != table.caves.size()) {
        Fail("the game file holds another number of caves");
    }
    for (std::size_t i = 0; i < table.caves.size(); ++i) {
        for (unsigned level = 1; level <= kLevelCount; ++level) {
            if (!SameElements(game.caves[i].maps[level - 1], BuildCaveMap(table.caves[i], level))) {
                Fail(table.caves[i].name + ", level " + std::to_string(level) +
                     ": the game file builds another map");
            }
        }
    }
    if (!table.caves.empty()) {
        const CaveDefinition& last = table.caves.back();
        const ReadGame one =
            ReadBdcffGame(MakeGameFile(table, "fuzz", static_cast<int>(last.playIndex)));
        if (one.caves.size() != 1 || one.caves[0].keys.at("Name") != last.name) {
            Fail("the file of one cave does not hold that cave alone");
        }
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 3) {
        return 0;
    }
    std::vector<std::uint8_t> bytes;
    C64Memory memory;
    if ((data[0] & 1U) == 0) {
        bytes.assign(0x10000, 0);
        const std::uint8_t check[] = {0x44, 0x44, 0x48, 0x48};
        for (unsigned i = 0; i < 4; ++i) {
            bytes[kCheckBytesAddress + i] = check[i];
        }
        const unsigned stride = data[1] + 1U;
        for (unsigned entry = 0; entry < kCaveCount; ++entry) {
            const unsigned word = 0x6000U + entry * stride - kPointerBase;
            bytes[kPointersAddress + 2 * entry] = static_cast<std::uint8_t>(word & 0xFFU);
            bytes[kPointersAddress + 2 * entry + 1] = static_cast<std::uint8_t>(word >> 8U);
        }
        for (std::size_t i = 2; i < size && 0x6000 + i - 2 < bytes.size(); ++i) {
            bytes[0x6000 + i - 2] = data[i];
        }
        memory.bytes = bytes.data();
        memory.firstAddress = 0;
        memory.end = bytes.size();
    } else {
        bytes.assign(data + 3, data + size);
        memory.bytes = bytes.data();
        memory.firstAddress = data[1] + 256U * data[2];
        memory.end = memory.firstAddress + static_cast<std::uint64_t>(bytes.size());
    }
    const CaveTable table = ReadCaveTable(memory);
    CheckTable(memory, table);
    CheckGameFile(table);
    return 0;
}
