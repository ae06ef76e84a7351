/*
 * Holds the recognition table and the search over it. The first matching row wins, so the order of
 * rows decides when the first bytes satisfy several. Filter rows fill open and leave find null,
 * format rows the reverse, so a caller must check kind before calling either.
 */
#include "InputFormats.h"

#include "filters/cGzipStream.h"
#include "filters/cRzipStream.h"
#include "formats/FrodoSnapshot.h"
#include "formats/ProgramFile.h"
#include "formats/RetroArchState.h"
#include "formats/ViceSnapshot.h"

const InputFormat kInputFormats[] = {
    {"gzip", InputFormat::filter, cGzipStream::IsGzip, cGzipStream::Open, nullptr, false, false},
    {"rzip", InputFormat::filter, cRzipStream::IsRzip, cRzipStream::Open, nullptr, false, false},
    {"RetroArch state", InputFormat::format, IsRetroArchState, nullptr, FindRetroArchRam, true,
     false},
    {"VICE snapshot", InputFormat::format, IsViceSnapshot, nullptr, FindSnapshotRam, false, false},
    {"Frodo snapshot", InputFormat::format, IsFrodoSnapshot, nullptr, FindFrodoRam, false, false},
    {"program file", InputFormat::format, IsWholeMemoryProgramStart, nullptr, FindProgramFile,
     false, true},
    {"memory dump", InputFormat::format, IsMemoryDump, nullptr, FindMemoryDump, false, true},
};
const std::size_t kInputFormatCount = sizeof kInputFormats / sizeof kInputFormats[0];

const InputFormat* RecogniseInput(const std::uint8_t* start, std::size_t have, bool unpacked) {
    for (const InputFormat& row : kInputFormats) {
        // For a file read in place the last two rows are passed over without calling their
        // recognisers, so null can come back.
        if ((unpacked || !row.onlyUnpacked) && row.recognise(start, have)) {
            return &row;
        }
    }
    return nullptr;
}
