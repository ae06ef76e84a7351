#pragma once
// The table of what the input reader recognises, one row per filter (a
// compression, whose bytes unpack to another stream, which the reader stacks
// and reads by the table in turn) and per format (a file that holds the C64's
// RAM), tried in order on the first bytes of each stream. The table only
// recognises and reads: each row names its unit's own functions, and the
// reader's loop does the stacking. A new format is one unit in formats/ and
// one row here.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "ByteStream.h"
#include "RamLocation.h"
#include "filters/cFilterStream.h"

struct InputFormat {
    enum Kind { filter, format };

    // The report's name: of the compression ("gzip") or of the format
    // ("VICE snapshot").
    const char* name;
    Kind kind;
    // Whether the stream's first bytes (have of them, at most
    // ByteStream::kPeekSize) are of this row.
    bool (*recognise)(const std::uint8_t* start, std::size_t have);
    // A filter: opens it over the stream below it, whose first bytes it
    // recognised; null, with the reason, when its header cannot be used.
    std::unique_ptr<cFilterStream> (*open)(ByteStream& upstream, std::string& reason);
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

// The first row whose signature the first bytes (have of them) carry: any
// row for unpacked bytes, only those that are not onlyUnpacked for a file
// read in place. Null when none: the file is a raw dump.
const InputFormat* RecogniseInput(const std::uint8_t* start, std::size_t have, bool unpacked);
