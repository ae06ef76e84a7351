#pragma once
// The table of what the input reader recognises, one row per filter (a
// compression, whose bytes unpack to another stream read by the table in
// turn) and per format (a file that holds the C64's RAM), tried in order on
// the first bytes of each stream. A new format is one unit in formats/ and
// one row here.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "ByteStream.h"
#include "InputReader.h"
#include "RamLocation.h"

class cSourceStream;

// What the reader knows while it goes down the layers.
struct Reading {
    InputDepth depth = InputDepth::unpack;
    int layers = 0;      // filters above the stream
    std::string prefix;  // "gzip-compressed ", one per layer
    // The file's own stream, which keeps a digest of the file's bytes once a
    // filter reads them.
    cSourceStream* file = nullptr;
};

struct InputFormat {
    enum Kind { filter, format };

    // The report's name: of the compression ("gzip") or of the format
    // ("VICE snapshot").
    const char* name;
    Kind kind;
    // Whether the stream's first bytes (have of them, at most
    // ByteStream::kPeekSize) are of this row.
    bool (*recognise)(const std::uint8_t* start, std::size_t have);
    // A filter: reads the layer it unpacks with ReadLayer. Reading holds
    // its prefix and depth already.
    void (*unpack)(ByteStream& bytes, const Reading& reading, RamLocation& out);
    // A format: reads the stream to its end and finds the RAM (ramInFile,
    // its offset in the stream), or refuses; ram, when given, receives the
    // RAM (64 KiB, or as much as the format keeps). A name the read sets
    // (a more exact one) stands in for the row's.
    RamLocation (*find)(ByteStream& bytes, std::vector<std::uint8_t>* ram);
    // Formats: one that holds another (RetroArch's container), which
    // quorvex-origin does not open.
    bool wrapper;
    // Formats: only inside a filter (a raw dump read in place is read as it
    // is, from /o).
    bool onlyUnpacked;
};

// The rows, in the order they are tried.
extern const InputFormat kInputFormats[];
extern const std::size_t kInputFormatCount;

// Reads one stream, the file's or a filter's, by the table.
void ReadLayer(ByteStream& bytes, Reading reading, RamLocation& out);
