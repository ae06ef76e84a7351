// Finding and reading the cave table: the header's values, the play order
// and the names, the notes on odd bytes, the caves left out and why, and
// memory without a table.

#include <gtest/gtest.h>

#include "CaveTable.h"
#include "GameFixtures.h"
#include "MadeCaveTable.h"

namespace {

// Flattens the notes to their texts in table order, so one comparison with a list checks the
// number of notes, their order and their wording together.
std::vector<std::string> NoteTexts(const CaveTable& table) {
    std::vector<std::string> texts;
    for (const TableNote& note : table.notes) {
        texts.push_back(note.text);
    }
    return texts;
}

TEST(CaveTable, NamesTheCavesInPlayOrder) {
    const std::vector<std::uint8_t> image = MadeTableImage();
    const CaveTable table = ReadCaveTable(MemoryOf(image));
    // Both checks are ASSERTs because the loop below indexes caves up to kCaveCount - 1; with a
    // shorter table it would read past the vector's end.
    ASSERT_TRUE(table.found);
    ASSERT_EQ(table.caves.size(), kCaveCount);
    const char* const names[kCaveCount] = {
        "Cave A", "Cave B", "Cave C", "Cave D", "Intermission 1",
        "Cave E", "Cave F", "Cave G", "Cave H", "Intermission 2",
        "Cave I", "Cave J", "Cave K", "Cave L", "Intermission 3",
        "Cave M", "Cave N", "Cave O", "Cave P", "Intermission 4"};
    // The bare "I" is Cave I, while "I1" to "I4" are the intermissions, so a key has to be matched
    // whole and not by its first letter.
    const char* const keys[kCaveCount] = {"A", "B", "C", "D", "I1", "E", "F", "G", "H", "I2",
                                          "I", "J", "K", "L", "I3", "M", "N", "O", "P", "I4"};
    // The definition entry at each play position. Entries 0 to 15 are the lettered caves and 16 to
    // 19 the intermissions, one after every four letters: Intermission 2 is entry 17 but is played
    // at index 9. Mixing up the two numberings shifts every cave from Cave E on.
    const unsigned entries[kCaveCount] = {0, 1, 2,  3,  16, 4,  5,  6,  7,  17,
                                          8, 9, 10, 11, 18, 12, 13, 14, 15, 19};
    for (unsigned i = 0; i < kCaveCount; ++i) {
        const CaveDefinition& cave = table.caves[i];
        EXPECT_EQ(cave.playIndex, i);
        EXPECT_EQ(cave.name, names[i]);
        EXPECT_EQ(cave.key, keys[i]);
        EXPECT_EQ(cave.entry, entries[i]) << names[i];
        EXPECT_EQ(cave.address, MadeDefinitionAddress(entries[i])) << names[i];
        EXPECT_EQ(cave.intermission, entries[i] >= 16) << names[i];
        const std::string name = names[i];
        // Only the first cave of each group of four letters can be selected; an intermission never
        // can.
        EXPECT_EQ(cave.selectable,
                  name == "Cave A" || name == "Cave E" || name == "Cave I" || name == "Cave M")
            << names[i];
        // The reverse lookup has to agree with the keys the table hands out, so key and play index
        // convert both ways.
        EXPECT_EQ(PlayIndexOfCaveKey(keys[i]), static_cast<int>(i));
    }
    // The made image by itself gives no notes, so a note seen in another test comes from what that
    // test changed.
    EXPECT_TRUE(table.notes.empty());
}

TEST(CaveTable, TakesCaveKeysInEitherCaseAndNothingElse) {
    EXPECT_EQ(PlayIndexOfCaveKey("i2"), 9);
    EXPECT_EQ(PlayIndexOfCaveKey("p"), 18);
    // These sit just outside what is accepted: Q follows the last letter P, I0 and I5 lie on
    // either side of I1 to I4, and " A" shows that blanks are not trimmed. A full name such as
    // "Cave A" is not a key either.
    for (const char* key : {"", "Q", "I0", "I5", "AA", "Cave A", "1", " A"}) {
        EXPECT_EQ(PlayIndexOfCaveKey(key), -1) << key;
    }
}

TEST(CaveTable, ReadsTheHeader) {
    const std::array<std::uint8_t, kHeaderSize> header = {
        7,    0,    15,   40,        // number, amoeba/magic, diamond values
        1,    2,    3,    4,    5,   // seeds
        0,    100,  150,  99,   1,   // diamonds needed
        0,    150,  255,  1,    99,  // time
        0xF6, 0x1E, 0xFD,            // colours
        0x11, 0x22,                  // unused
        0x10, 0x14, 0x02, 0x3A,      // fill elements
        50,   40,   30,   20,        // fill probabilities
    };
    std::array<std::vector<std::uint8_t>, kCaveCount> definitions;
    // The array is indexed by entry, not by play order, while CaveAt below takes a play index:
    // entry 5 is found at 6 because Intermission 1 is played before it.
    definitions[5] = DefinitionBytes(header, {0x14, 3, 4});
    const std::vector<std::uint8_t> image = MadeTableImage(definitions);
    const CaveTable table = ReadCaveTable(MemoryOf(image));
    const CaveDefinition* cave = table.CaveAt(6);  // entry 5: cave F
    ASSERT_NE(cave, nullptr);
    EXPECT_EQ(cave->name, "Cave F");
    EXPECT_EQ(cave->number, 7);
    EXPECT_EQ(cave->amoebaTime, 999U);
    EXPECT_EQ(cave->magicWallTime, 0U);
    EXPECT_EQ(cave->diamondValue, 15U);
    EXPECT_EQ(cave->extraDiamondValue, 40U);
    EXPECT_EQ(cave->seeds, (std::array<std::uint8_t, 5>{1, 2, 3, 4, 5}));
    // Only the last two decimal digits count, and 00 stands for 100: 0 and 100 both give 100, 150
    // gives 50, and 99 and 1 stay as they are.
    EXPECT_EQ(cave->diamondsNeeded, (std::array<unsigned, 5>{100, 100, 50, 99, 1}));
    // Unlike the diamonds, times are not cut to two digits: 150 and 255 are kept, and only 0
    // changes, to 999.
    EXPECT_EQ(cave->time, (std::array<unsigned, 5>{999, 150, 255, 1, 99}));
    // The high bits are dropped, and the third colour keeps fewer than the second: $1E gives 14
    // from its low four bits, but $FD gives 5, its low three bits, where four would give 13.
    EXPECT_EQ(cave->colours, (std::array<std::uint8_t, 3>{6, 14, 5}));
    EXPECT_EQ(cave->fillElements, (std::array<std::uint8_t, 4>{0x10, 0x14, 0x02, 0x3A}));
    EXPECT_EQ(cave->fillProbabilities, (std::array<std::uint8_t, 4>{50, 40, 30, 20}));
    // The four bytes after the header are the point's three and the end byte, so size includes the
    // end byte.
    EXPECT_EQ(cave->size, kHeaderSize + 4);
    ASSERT_EQ(cave->objects.size(), 1U);
    // Offsets count from the start of the definition, header included, so the first object is at
    // 32 and not at 0.
    EXPECT_EQ(cave->objects[0].offset, kHeaderSize);

    // One byte serves both times; only the amoeba's 0 means 999.
    definitions[5][1] = 41;
    // The changed byte reaches the reader only through a newly built image; the first one still
    // holds 0 there.
    const std::vector<std::uint8_t> timed = MadeTableImage(definitions);
    const CaveTable timedTable = ReadCaveTable(MemoryOf(timed));
    ASSERT_NE(timedTable.CaveAt(6), nullptr);
    EXPECT_EQ(timedTable.CaveAt(6)->amoebaTime, 41U);
    EXPECT_EQ(timedTable.CaveAt(6)->magicWallTime, 41U);
}

TEST(CaveTable, NotesEachOddByteAndKeepsTheCave) {
    std::array<std::vector<std::uint8_t>, kCaveCount> definitions;
    // The top two bits of an object's first byte choose its kind and the low six its element: $42
    // is a line, $82 a filled rectangle and $C2 a plain rectangle, each of element 2. A filled
    // rectangle takes a sixth byte for its inside, which is why the last line starts at byte 63
    // and not 62.
    definitions[1] = DefinitionBytes(PlainHeader(), {
                                                        0x42, 5, 5, 0,   2,         // byte 32
                                                        0x42, 5, 5, 200, 2,         // byte 37
                                                        0x42, 5, 5, 3,   8,         // byte 42
                                                        0x42, 5, 5, 3,   12,        // byte 47
                                                        0xC2, 7, 9, 0,   3,         // byte 52
                                                        0x82, 7, 9, 2,   0,  0x14,  // byte 57
                                                        0x42, 5, 5, 0,   9,         // byte 63
                                                    });
    const std::vector<std::uint8_t> image = MadeTableImage(definitions);
    const CaveTable table = ReadCaveTable(MemoryOf(image));
    // An odd byte is only reported; all the caves stay in the table.
    EXPECT_EQ(table.caves.size(), kCaveCount);
    // The notes come in byte order. Stored rows are two more than map rows, so the filled
    // rectangle's row byte 9 is row 7, and height 0 reaches back to row 6. The last line has both
    // length 0 and direction 9 but gets one note, since a line that draws nothing has no direction
    // to report.
    const std::vector<std::string> expected = {
        "Cave B: the line at byte 32 of its definition has length 0: it draws nothing",
        "Cave B: the line at byte 37 of its definition has length 200: it draws nothing",
        "Cave B: the line at byte 42 of its definition has direction 8: it goes 2 rows up a "
        "step, the row between filled",
        "Cave B: the line at byte 47 of its definition has direction 12: it is drawn as up",
        "Cave B: the rectangle at byte 52 of its definition has width 0: it covers columns 6 "
        "and 7",
        "Cave B: the filled rectangle at byte 57 of its definition has height 0: it covers rows "
        "6 and 7",
        "Cave B: the line at byte 63 of its definition has length 0: it draws nothing",
    };
    EXPECT_EQ(NoteTexts(table), expected);
    for (const TableNote& note : table.notes) {
        EXPECT_EQ(note.kind, TableNote::oddByte);
        EXPECT_EQ(note.cave, "Cave B");
    }
}

// A definition at the made table's last entry (intermission 4), where
// nothing follows it.
CaveTable TableWithLast(const std::vector<std::uint8_t>& definition) {
    std::array<std::vector<std::uint8_t>, kCaveCount> definitions;
    definitions[19] = definition;
    const std::vector<std::uint8_t> image = MadeTableImage(definitions);
    // The image is destroyed on return while the callers go on reading the table, so the table
    // must own its caves and notes and keep no pointer into the memory it was read from.
    return ReadCaveTable(MemoryOf(image));
}

// Each point takes three bytes, so count sets the length of a definition exactly: Points(2) puts
// the next object at 32 + 6 = byte 38.
std::vector<std::uint8_t> Points(unsigned count) {
    std::vector<std::uint8_t> objects;
    for (unsigned i = 0; i < count; ++i) {
        objects.insert(objects.end(), {0x14, 3, 4});
    }
    return objects;
}

TEST(CaveTable, LeavesOutACaveItCannotReadAsTheGameDoes) {
    struct Case {
        const char* what;
        std::vector<std::uint8_t> objects;
        std::array<std::uint8_t, kHeaderSize> header;
        const char* note;  // after "Intermission 4 is left out: "
    };
    std::array<std::uint8_t, kHeaderSize> unusedFill = PlainHeader();
    // Byte 26 is the third fill element and byte 30 its probability. The probability must not be
    // 0, or the element would never be painted and the cave would be kept.
    unusedFill[26] = 0x2C;
    unusedFill[30] = 1;
    std::vector<std::uint8_t> tooLong = Points(75);     // 32 + 225 + 1 bytes
    // 32 + 222 bytes put the line at byte 254, so its five bytes end at 258: the object starts
    // within the limit but does not finish there.
    std::vector<std::uint8_t> straddling = Points(74);  // the line runs past 256 bytes
    straddling.insert(straddling.end(), {0x42, 5, 5, 3, 2});
    std::vector<std::uint8_t> rasterLate = Points(2);
    // Here the whole byte is $0f. The same element inside a line, $4f, is accepted, as the next
    // test shows.
    rasterLate.insert(rasterLate.end(), {0x0F, 1, 2, 3, 4, 5, 6});
    const Case cases[] = {
        {"a $0f object", rasterLate, PlainHeader(),
         "byte 38 of its definition is a $0f object, which only a later fan version of the game "
         "has"},
        {"no end byte within 256 bytes", tooLong, PlainHeader(),
         "its definition at $7300 has no end byte within 256 bytes"},
        {"an object across byte 256", straddling, PlainHeader(),
         "its definition at $7300 has no end byte within 256 bytes"},
        {"an unused element",
         {0x14, 3, 4, 0x18, 3, 4},
         PlainHeader(),
         "byte 35 of its definition gives element $18, which the game does not use"},
        {"an unused inner element",
         {0x82, 3, 4, 5, 5, 0x40},
         PlainHeader(),
         "byte 37 of its definition gives element $40, which the game does not use"},
        {"an unused fill element",
         {},
         unusedFill,
         "byte 26 of its definition gives element $2c, which the game does not use"},
    };
    for (const Case& c : cases) {
        const CaveTable table = TableWithLast(DefinitionBytes(c.header, c.objects));
        EXPECT_EQ(table.caves.size(), kCaveCount - 1) << c.what;
        // CaveAt goes by play index, so a cave left out gives null there.
        EXPECT_EQ(table.CaveAt(19), nullptr) << c.what;
        // Exactly one note, and an ASSERT because the checks below read notes[0].
        ASSERT_EQ(table.notes.size(), 1U) << c.what;
        EXPECT_EQ(table.notes[0].kind, TableNote::caveLeftOut) << c.what;
        EXPECT_EQ(table.notes[0].cave, "Intermission 4") << c.what;
        EXPECT_EQ(table.notes[0].text, std::string("Intermission 4 is left out: ") + c.note)
            << c.what;
    }
}

TEST(CaveTable, KeepsWhatTheGameCanRead) {
    // 32 header bytes, a point and 44 lines (223 bytes), the end byte: 256.
    std::vector<std::uint8_t> objects = Points(1);
    // This fills the definition to the limit: the end byte falls on offset 255, the last one
    // allowed. One more byte would have the cave left out.
    for (unsigned i = 0; i < 44; ++i) {
        objects.insert(objects.end(), {0x42, 5, 5, 3, 2});
    }
    std::array<std::uint8_t, kHeaderSize> zeroFill = PlainHeader();
    zeroFill[26] = 0x2C;  // never painted: its probability is 0
    const std::vector<std::uint8_t> definitions[] = {
        DefinitionBytes(PlainHeader(), objects), DefinitionBytes(zeroFill, {}),
        DefinitionBytes(PlainHeader(), {0x4F, 3, 4, 2, 2}),  // a line of element $0f
    };
    for (const std::vector<std::uint8_t>& definition : definitions) {
        const CaveTable table = TableWithLast(definition);
        EXPECT_EQ(table.caves.size(), kCaveCount);
        // The streamed text is evaluated only when the check fails, and then there is at least one
        // note for [0] to read.
        EXPECT_TRUE(table.notes.empty()) << NoteTexts(table)[0];
    }
}

TEST(CaveTable, LeavesOutCavesTheTableCannotPointTo) {
    // Caves B and I share a definition; cave C starts above $fbff.
    std::vector<std::uint8_t> image = MadeTableImage();
    // Pointer words are stored relative to kPointerBase, so the base is subtracted here and added
    // back by the reader. Word 8 is Cave I's, and it now gives entry 1's address, $6100.
    SetPointerWord(image, 8, static_cast<std::uint16_t>(MadeDefinitionAddress(1) - kPointerBase));
    SetPointerWord(image, 2, static_cast<std::uint16_t>(0xFC00 - kPointerBase));
    const CaveTable table = ReadCaveTable(MemoryOf(image));
    EXPECT_TRUE(table.found);
    // Both caves that share a pointer are left out, not just the second, which with Cave C makes
    // three.
    EXPECT_EQ(table.caves.size(), kCaveCount - 3);
    const std::vector<std::string> expected = {
        "Cave B is left out: its pointer is also Cave I's, $6100",
        "Cave C is left out: its definition starts at $fc00, above $fbff",
        "Cave I is left out: its pointer is also Cave B's, $6100",
    };
    EXPECT_EQ(NoteTexts(table), expected);

    // A pointer whose sum passes $ffff.
    SetPointerWord(image, 2, 0xFFFF);
    // The sum has to be held in more than 16 bits: $ffff plus the base $582e is $1582d, while a
    // wrapped sum would give $582d and pass the upper limit. Cave C's note is still the second,
    // after Cave B's.
    EXPECT_EQ(ReadCaveTable(MemoryOf(image)).notes[1].text,
              "Cave C is left out: its definition starts at $1582d, above $fbff");
}

TEST(CaveTable, ReadsOnlyTheMemoryItIsGiven) {
    const std::vector<std::uint8_t> image = MadeTableImage();
    C64Memory memory = MemoryOf(image);
    // The definitions of entries 16 to 19 lie from $7000; the memory ends
    // inside intermission 1's header, so the four intermissions are left out.
    memory.end = MadeDefinitionAddress(16) + 10;
    CaveTable table = ReadCaveTable(memory);
    EXPECT_TRUE(table.found);
    EXPECT_EQ(table.caves.size(), 16U);
    ASSERT_EQ(table.notes.size(), 4U);
    // A definition whose header is not whole is said to lie outside the dump; one with a whole
    // header that is cut later gets the other wording, checked below.
    EXPECT_EQ(table.notes[0].text,
              "Intermission 1 is left out: its definition at $7000 lies outside the dump");

    std::array<std::vector<std::uint8_t>, kCaveCount> definitions;
    definitions[16] = DefinitionBytes(PlainHeader(), Points(3));
    const std::vector<std::uint8_t> pointed = MadeTableImage(definitions);
    memory = MemoryOf(pointed);
    // Five bytes are left after the header, but three points and the end byte need ten, so the
    // memory stops among the objects.
    memory.end = MadeDefinitionAddress(16) + kHeaderSize + 5;
    table = ReadCaveTable(memory);
    ASSERT_FALSE(table.notes.empty());
    EXPECT_EQ(table.notes[0].text,
              "Intermission 1 is left out: its definition at $7000 runs past the end of the dump");
    // Memory from a later address: the bytes before it are not read.
    memory = MemoryOf(pointed);
    // bytes and firstAddress move together, so that bytes still points at the byte of
    // firstAddress. The table is still there in the vector below the new start, so a reader that
    // ignored firstAddress would find it.
    memory.bytes += MadeDefinitionAddress(1);
    memory.firstAddress = MadeDefinitionAddress(1);
    EXPECT_FALSE(ReadCaveTable(memory).found);
}

TEST(CaveTable, SaysWhyThereIsNoTable) {
    std::vector<std::uint8_t> image = MadeTableImage();
    // Spoils only the last of the four check bytes, which shows that all four have to match and
    // that the reason quotes the bytes as found.
    image[kCheckBytesAddress + 3] = 0x49;
    EXPECT_EQ(ReadCaveTable(MemoryOf(image)).reason,
              "No cave table of the first game: the bytes at $5f3a are 44 44 48 49, not 44 44 48 "
              "48");
    const std::vector<std::uint8_t> zero(0x10000, 0);
    const CaveTable none = ReadCaveTable(MemoryOf(zero));
    EXPECT_FALSE(none.found);
    EXPECT_TRUE(none.caves.empty());
    EXPECT_EQ(none.reason,
              "No cave table of the first game: the bytes at $5f3a are 00 00 00 00, not 44 44 48 "
              "48");

    // The image still has the wrong check byte, yet the reason is the missing memory: whether the
    // bytes are held is settled before they are compared.
    C64Memory memory = MemoryOf(image);
    memory.end = kCheckBytesAddress + 2;
    EXPECT_EQ(ReadCaveTable(memory).reason,
              "No cave table: the dump does not hold the table's check bytes at $5f3a");
    // Puts the right check byte back, so that the missing pointers are the only reason left.
    image[kCheckBytesAddress + 3] = 0x48;
    memory = MemoryOf(image);
    // The memory now starts ten bytes into the pointers at $5806 but still holds the check bytes
    // at $5f3a, so finding those is not enough.
    memory.bytes += 0x5810;
    memory.firstAddress = 0x5810;
    EXPECT_EQ(ReadCaveTable(memory).reason,
              "No cave table: the dump does not hold the table's pointers at $5806");
    // A default memory must give a table that is not found, just as a dump without one does.
    memory = C64Memory{};
    EXPECT_FALSE(ReadCaveTable(memory).found);
}

}  // namespace
