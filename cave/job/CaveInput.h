#pragma once
// The cave job's input steps: the dump measured, told by its content, its
// window and the blocks' checks, mapped as it was measured, and found
// unchanged after the drawing.

#include <cstdint>
#include <string>

#include "CaveRun.h"

class cFileMapping;
class cMappedView;

// The open line and the length line; a failure to take the length is
// reported right after the open line's closing quotation mark.
bool MeasureInput(CaveRun& run);

// What the input is, told by its content unless /o gave the origin: a raw
// dump, read from origin; or a snapshot, compressed or not, whose RAM is
// the dump, with its report line. One that cannot be read is refused here,
// before any output exists.
bool ReadContents(CaveRun& run, std::uint16_t& origin);

// The report line for a file whose RAM was found: "Reading NAME (MACHINE):
// RAM at offset $D1", with " bank 0", " (load address $0000)" and " of N
// unpacked bytes" where they apply.
std::string ReadingLine(const RamLocation& location);

// The line for a refused file: "!Input file is a NAME that cannot be read:
// REASON (/o:0 reads it as a raw dump)!".
std::string RefusalLine(const RamLocation& location);

// The window the dump supplies, its Active mapping line, and the checks that
// the three blocks the picture needs lie inside it.
bool CheckBlocks(CaveRun& run, std::uint16_t origin);

// Maps the whole input read-only, and views it, when the picture is drawn
// from the file (run.DrawsFromFile()); where a view is a copy made whole
// (the page's build), only the part the window can reach. The RAM unpacked
// from a compressed file needs neither, and mapping and view stay empty. A
// dump changed or emptied since it was measured is refused. Any other
// failure passes on as raised.
bool MapInputAsMeasured(CaveRun& run, cFileMapping& mapping, cMappedView& view);

// Points the window at the bytes the view (or the unpacked RAM) holds;
// false when the view is shorter than the measured input (or the part of
// it that was mapped).
bool ViewHoldsInput(CaveRun& run, const cMappedView& view);

// Where the other game version's expanded cave is, for the hint: only when
// /x did not name the address and the window holds it; else null.
const std::uint8_t* OtherVersionCave(const CaveRun& run);

// After the drawing: whether the input is still the one drawn from.
// blocksUnchanged tells whether the blocks drawn from still equal the copy
// the picture was drawn from. A compressed file must still be the bytes it
// was unpacked from (their digest, the file read again plainly), a snapshot
// read in place must hold its RAM where it did. Refuses the run when not.
bool InputUnchanged(const CaveRun& run, bool blocksUnchanged);
