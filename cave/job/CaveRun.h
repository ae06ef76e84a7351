#pragma once
// What the steps of one cave job share: the sizes of the game's blocks, the
// run's state (the settings, the held report, the input as it was measured
// and the window made of it), and the job's way of printing a line.

#include <cstdint>
#include <memory>

#include "DumpLayout.h"
#include "DumpWindow.h"
#include "RamLocation.h"
#include "ReportLine.h"

class cFile;
class cFileStamp;
class cHeldOutput;

constexpr std::uint8_t kCaveWidth = 80;   // cells
constexpr std::uint8_t kCaveHeight = 44;  // cells
constexpr std::uint32_t kColourBytes = 3;
constexpr std::uint32_t kCharSetBytes = 256 * 8;
constexpr std::uint32_t kCaveBytes = kCaveWidth * kCaveHeight;
constexpr std::uint32_t kLatticeWidth = 40;   // tiles of 2 x 2 cells
constexpr std::uint32_t kLatticeHeight = 22;  // tiles
constexpr std::uint32_t kLatticeBytes = kLatticeWidth * kLatticeHeight;

struct CaveRun {
    CaveRun(const DumpLayout& layout, cHeldOutput& report, cFile& input);
    ~CaveRun();

    const DumpLayout& layout;
    cHeldOutput& report;
    cFile& input;
    std::uint32_t length = 0;
    std::unique_ptr<cFileStamp> measured;  // the input as it was measured
    // What the input is, unless /o said where the dump starts.
    RamLocation contents;
    DumpWindow window;

    // Whether the dump is a snapshot's RAM rather than the file from origin.
    bool IsContainer() const { return contents.Found(); }
    // Whether the picture is drawn from the file's own bytes (a raw dump, a
    // snapshot read in place), which the job maps, rather than from the RAM
    // unpacked from a compressed file, which it does not.
    bool DrawsFromFile() const { return contents.kind != RamLocation::ramUnpacked; }
};

// The refusal when a page of the new output faults while it is written
// (another program cut it short, or the system could not write it).
constexpr const char* kOutputFault = "!Output file was cut short or could not be written!";

// A refusal: its line, and the job ends with status 1 (always false).
bool Refuse(const char* line);
