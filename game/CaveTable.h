#pragma once
// Finds the first game's table of cave definitions in C64 memory and reads
// every definition in it: the check bytes at $5F3A, the 20 pointers at
// $5806 (definition i at word i + $582E), each definition's header and
// objects. The caves come in the order the game plays them (A B C D I1 E F
// G H I2 I J K L I3 M N O P I4).
//
// The reading never guesses silently. A byte the game's own caves never
// hold but that can still be drawn (a line of length 0 or 128-255, a
// direction of 8 or more, a rectangle's width or height of 0) gives one note
// and the cave is kept. A cave that cannot be read as the game reads it (a
// $0F object, which belongs to a later fan version; no end byte within 256
// bytes; an element code the game does not use; a pointer shared with
// another cave; a start above $FBFF; a definition outside the memory given)
// is left out, with one note naming it and why.

#include <string>
#include <vector>

#include "C64Memory.h"
#include "CaveDefinition.h"

// Where the table is.
constexpr std::uint16_t kCheckBytesAddress = 0x5F3A;
constexpr std::uint16_t kPointersAddress = 0x5806;
constexpr std::uint16_t kPointerBase = 0x582E;
// No definition may start above this address.
constexpr std::uint16_t kLastDefinitionStart = 0xFBFF;
// The longest definition, with its end byte.
constexpr unsigned kMaxDefinitionSize = 256;

// One line for the report, without a line end or marks: what was read in a
// way the game's own caves never need, or why a cave was left out.
struct TableNote {
    enum Kind {
        oddByte,     // drawn as the note says; the cave is kept
        caveLeftOut  // the cave is in no output
    };
    Kind kind = oddByte;
    std::string cave;  // the cave's name ("Cave B")
    std::string text;  // the whole line, the cave's name first
};

struct CaveTable {
    // The table is in the memory; when it is not, reason says why in one line
    // (no marks, no line end) and there are no caves.
    bool found = false;
    std::string reason;
    // The caves that were read, in play order; a cave left out is missing.
    std::vector<CaveDefinition> caves;
    // In the order the caves are played, and within a cave in its bytes' order.
    std::vector<TableNote> notes;

    // The cave of a play index, or null when it was left out.
    const CaveDefinition* CaveAt(unsigned playIndex) const;
};

CaveTable ReadCaveTable(const C64Memory& memory);

// The play order: the pointer table's entry of each play index.
unsigned EntryOfPlayIndex(unsigned playIndex);
// The cave's name and key by its play index ("Cave E", "E"; "Intermission 1",
// "I1").
std::string CaveNameOfPlayIndex(unsigned playIndex);
std::string CaveKeyOfPlayIndex(unsigned playIndex);
// The play index of a key ("A" to "P", "I1" to "I4", either case), or -1
// when the text names no cave.
int PlayIndexOfCaveKey(const std::string& key);
