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
// - the cave file of the whole game: one section for each cave read; the
//   file of one cave chosen by the input's bytes is that cave's section
//   alone and, read back with the tests' own reader, gives every level's
//   map of the cave as the library builds it (element by element).

#include <array>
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

// Each code's element as a small number: codes the cave file gives one name
// share it, codes without a name have none (0). Looked up once, so that a
// map's 880 cells are compared as numbers, not as names.
const std::uint8_t* ElementOfCode() {
    struct Table {
        std::uint8_t ids[256] = {};
        Table() {
            std::vector<std::string> names;
            for (unsigned code = 0; code < 256; ++code) {
                const char* name = GameElementName(static_cast<std::uint8_t>(code));
                if (name == nullptr) {
                    continue;
                }
                std::size_t id = 0;
                while (id < names.size() && names[id] != name) {
                    ++id;
                }
                if (id == names.size()) {
                    names.emplace_back(name);
                }
                ids[code] = static_cast<std::uint8_t>(id + 1);
            }
        }
    };
    static const Table kTable;
    return kTable.ids;
}

// The same element in every cell: a cave file names an element, so a code
// and its twin (a scanned firefly, the second boulder code) read back as one.
bool SameElements(const CaveMap& read, const CaveMap& built) {
    const std::uint8_t* ids = ElementOfCode();
    for (std::size_t cell = 0; cell < built.size(); ++cell) {
        if (ids[built[cell]] == 0 || ids[built[cell]] != ids[read[cell]]) {
            return false;
        }
    }
    return true;
}

// The game file's [cave] sections, each from "[cave]" to its "[/cave]" line;
// what lies before the first and after the last in head and tail.
std::vector<std::string> CaveSections(const std::string& text, std::string& head,
                                      std::string& tail) {
    std::vector<std::string> sections;
    const std::string open = "[cave]\n";
    const std::string close = "[/cave]\n";
    std::size_t at = text.find(open);
    if (at == std::string::npos) {
        at = text.find("[/game]\n");
    }
    head = text.substr(0, at);
    while (at != std::string::npos && text.compare(at, open.size(), open) == 0) {
        const std::size_t end = text.find(close, at);
        if (end == std::string::npos) {
            Fail("a [cave] section that does not end");
        }
        sections.push_back(text.substr(at, end + close.size() - at));
        at = end + close.size();
    }
    tail = at == std::string::npos ? std::string() : text.substr(at);
    return sections;
}

// The whole game's file holds one section for each cave read, between the
// game's lines; the file of one cave, chosen by the input, is the whole
// file's section of that cave alone; read back with the tests' own reader,
// it builds each of that cave's levels' maps as the library builds them.
// One cave a run keeps the reading and building of maps to a few per input:
// the fuzzer's runs choose every cave in turn.
void CheckGameFile(const CaveTable& table, std::uint32_t choice) {
    std::string head;
    std::string tail;
    const std::vector<std::string> sections = CaveSections(MakeGameFile(table, "fuzz"), head, tail);
    if (head != "[BDCFF]\nVersion=0.5\n[game]\nName=fuzz\nLevels=5\n" ||
        tail != "[/game]\n[/BDCFF]\n") {
        Fail("the game file's lines around its caves are not the game's");
    }
    if (sections.size() != table.caves.size()) {
        Fail("the game file holds another number of caves");
    }
    if (table.caves.empty()) {
        return;
    }
    const std::size_t chosen = choice % table.caves.size();
    const CaveDefinition& cave = table.caves[chosen];
    const std::string one = MakeGameFile(table, "fuzz", static_cast<int>(cave.playIndex));
    if (one != head + sections[chosen] + tail) {
        Fail(cave.name + ": the file of one cave is not its section of the whole game's");
    }
    const ReadGame game = ReadBdcffGame(one);
    if (!game.error.empty()) {
        Fail(cave.name + ": the cave's file does not read: " + game.error);
    }
    if (game.caves.size() != 1 || game.caves[0].keys.count("Name") == 0 ||
        game.caves[0].keys.at("Name") != cave.name) {
        Fail(cave.name + ": the file of one cave does not hold that cave alone");
    }
    // The five levels built side by side, and one level, chosen by the
    // input, built alone: the same map either way.
    const std::array<CaveMap, kLevelCount> maps = cCaveMapBuilder(cave).BuildLevels();
    const unsigned alone = 1 + (choice / 31U) % kLevelCount;
    if (BuildCaveMap(cave, alone) != maps[alone - 1]) {
        Fail(cave.name + ", level " + std::to_string(alone) +
             ": built alone another map than with the other levels");
    }
    for (unsigned level = 1; level <= kLevelCount; ++level) {
        if (!SameElements(game.caves[0].maps[level - 1], maps[level - 1])) {
            Fail(cave.name + ", level " + std::to_string(level) +
                 ": the game file builds another map");
        }
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 3) {
        return 0;
    }
    // The whole image is one buffer for every run (a fresh 64 KiB a run
    // would cost the sanitizer's allocator more than the table's reading);
    // the memory from an address is a block of its own exact size, so that a
    // read past its end is a heap overflow.
    static std::vector<std::uint8_t> image;
    std::vector<std::uint8_t> block;
    C64Memory memory;
    if ((data[0] & 1U) == 0) {
        std::vector<std::uint8_t>& bytes = image;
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
        block.assign(data + 3, data + size);
        memory.bytes = block.data();
        memory.firstAddress = data[1] + 256U * data[2];
        memory.end = memory.firstAddress + static_cast<std::uint64_t>(block.size());
    }
    const CaveTable table = ReadCaveTable(memory);
    CheckTable(memory, table);
    std::uint32_t choice = 0;
    for (std::size_t i = 0; i < size; ++i) {
        choice = choice * 31U + data[i];
    }
    CheckGameFile(table, choice);
    return 0;
}
