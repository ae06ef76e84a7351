#include "RenderCave.h"

#include <cstdio>
#include <cstring>
#include <iostream>
#include <memory>

#include "DumpWindow.h"
#include "GuardMappedAccess.h"
#include "InputReader.h"
#include "InputSnapshot.h"
#include "StandardStreams.h"
#include "VersionHint.h"
#include "cBitmapFile.h"
#include "cFile.h"
#include "cFileException.h"
#include "cFileMapping.h"
#include "cFileStamp.h"
#include "cHeldOutput.h"
#include "cMappedView.h"

namespace {

constexpr std::uint8_t kCaveWidth = 80;   // cells
constexpr std::uint8_t kCaveHeight = 44;  // cells
constexpr std::uint32_t kColourBytes = 3;
constexpr std::uint32_t kCharSetBytes = 256 * 8;
constexpr std::uint32_t kCaveBytes = kCaveWidth * kCaveHeight;
constexpr std::uint32_t kLatticeWidth = 40;   // tiles of 2 x 2 cells
constexpr std::uint32_t kLatticeHeight = 22;  // tiles
constexpr std::uint32_t kLatticeBytes = kLatticeWidth * kLatticeHeight;
constexpr std::uint8_t kWhite = 1;

constexpr std::uint32_t kInputFlags =
    cFile::openRead | cFile::openShareRead | cFile::openKeepExisting;

// The refusals when another program changes a file under the run.
constexpr const char* kInputIsStandardOutput = "!Input file is the program's standard output!";
constexpr const char* kOutputIsStandardOutput = "!Output file is the program's standard output!";
constexpr const char* kOutputIsStandardError = "!Output file is the program's standard error!";
constexpr const char* kOutputGone = "!Output file was removed or replaced during the run!";
constexpr const char* kInputShrank = "!Input file shrank before it could be read!";
constexpr const char* kInputChanged = "!Input file changed during the run!";
constexpr const char* kInputFault = "!Input file was cut short or could not be read!";
constexpr const char* kOutputFault = "!Output file was cut short or could not be written!";

bool IsOutBox(std::uint8_t tile) { return tile == 4 || tile == 5; }

// The blocks the picture is made from, copied out of the mapped dump once:
// the drawing reads only the copy, so another program that changes the
// mapped bytes while the run draws (and changes them back) cannot put
// anything into the picture but the copy. After the drawing the mapped
// bytes are compared with the copy, and any difference refuses the run.
struct Blocks {
    std::uint8_t colours[kColourBytes];
    std::uint8_t charSet[kCharSetBytes];
    std::uint8_t cave[kCaveBytes];
    std::uint8_t lattice[kLatticeBytes];
};

// Outlines the tile at lattice (column, row) when it is an out-box.
void MarkTile(cBitmapFile& bitmap, const Blocks& blocks, std::uint32_t column, std::uint32_t row) {
    if (IsOutBox(blocks.lattice[row * kLatticeWidth + column])) {
        const auto x = static_cast<std::uint8_t>(2 * column);
        const auto y = static_cast<std::uint8_t>(2 * row);
        bitmap.DrawBox(x, y, static_cast<std::uint8_t>(x + 1), static_cast<std::uint8_t>(y + 1),
                       kWhite);
    }
}

// The drawing, with everything it needs. It runs under GuardMappedAccess,
// so it holds nothing that needs destroying and prints nothing.
struct Drawing {
    cBitmapFile* bitmap;
    const DumpWindow* window;
    const DumpLayout* layout;
    bool markBoxes;  // the lattice lies inside the window
    Blocks blocks;
    bool unchanged = false;  // the mapped blocks still equal the copy after drawing
    // The other game version's expanded cave, when the version hint may be
    // given and the window holds it; whether either cave shows a frame.
    const std::uint8_t* otherCave = nullptr;
    bool caveShowsFrame = false;
    bool otherShowsFrame = false;
};

// Where a block lies in the mapped dump and in the copy.
struct BlockPlace {
    const std::uint8_t* mapped;
    std::uint8_t* copy;
    std::uint32_t count;
};

// The places of the blocks the picture is made from; returns their number
// (the lattice only when it lies inside the window).
std::size_t PlacesOf(Drawing& drawing, BlockPlace (&places)[4]) {
    const DumpWindow& window = *drawing.window;
    const DumpLayout& layout = *drawing.layout;
    Blocks& blocks = drawing.blocks;
    places[0] = {window.PointerAt(layout.coldata), blocks.colours, kColourBytes};
    places[1] = {window.PointerAt(layout.chardata), blocks.charSet, kCharSetBytes};
    places[2] = {window.PointerAt(layout.excave), blocks.cave, kCaveBytes};
    if (!drawing.markBoxes) {
        return 3;
    }
    places[3] = {window.PointerAt(layout.lattice), blocks.lattice, kLatticeBytes};
    return 4;
}

void TakeCopy(Drawing& drawing) {
    BlockPlace places[4];
    const std::size_t count = PlacesOf(drawing, places);
    for (std::size_t i = 0; i < count; ++i) {
        std::memcpy(places[i].copy, places[i].mapped, places[i].count);
    }
}

bool SameAsCopy(Drawing& drawing) {
    BlockPlace places[4];
    const std::size_t count = PlacesOf(drawing, places);
    for (std::size_t i = 0; i < count; ++i) {
        if (std::memcmp(places[i].copy, places[i].mapped, places[i].count) != 0) {
            return false;
        }
    }
    return true;
}

// Copies the blocks, draws the 3520 cells from the copy, row by row, and
// outlines the out-boxes on the border, then compares the mapped blocks
// with the copy.
void DrawCave(void* context) noexcept {
    Drawing& drawing = *static_cast<Drawing*>(context);
    cBitmapFile& bitmap = *drawing.bitmap;
    const Blocks& blocks = drawing.blocks;
    TakeCopy(drawing);

    const std::uint8_t colours[4] = {0, blocks.colours[0], blocks.colours[1], blocks.colours[2]};
    const std::uint8_t* cave = blocks.cave;
    for (std::uint8_t row = 0; row < kCaveHeight; ++row) {
        for (std::uint8_t col = 0; col < kCaveWidth; ++col) {
            bitmap.DrawChar(blocks.charSet, *cave++, col, row, colours);
        }
    }

    if (drawing.markBoxes) {
        for (std::uint32_t column = 0; column < kLatticeWidth; ++column) {
            MarkTile(bitmap, blocks, column, 0);
            MarkTile(bitmap, blocks, column, kLatticeHeight - 1);
        }
        for (std::uint32_t row = 1; row < kLatticeHeight - 1; ++row) {
            MarkTile(bitmap, blocks, 0, row);
            MarkTile(bitmap, blocks, kLatticeWidth - 1, row);
        }
    }
    drawing.unchanged = SameAsCopy(drawing);
    // The other version's cave is looked at only when this one shows no
    // frame.
    if (drawing.otherCave != nullptr) {
        drawing.caveShowsFrame = ShowsCaveFrame(blocks.cave);
        drawing.otherShowsFrame = !drawing.caveShowsFrame && ShowsCaveFrame(drawing.otherCave);
    }
}

void Say(const char* line) { std::cout << line << std::endl; }

// A refusal: its line, and the job ends with status 1.
bool Refuse(const char* line) {
    Say(line);
    return false;
}

// What the steps of one run share: the settings, the held report, the
// input as it was measured and the window made of it.
struct CaveRun {
    CaveRun(const DumpLayout& layout, cHeldOutput& report, cFile& input)
        : layout(layout), report(report), input(input) {}

    const DumpLayout& layout;
    cHeldOutput& report;
    cFile& input;
    std::uint32_t length = 0;
    std::unique_ptr<cFileStamp> measured;  // the input as it was measured
    // What the input is, unless /o said where the dump starts.
    InputContents contents;
    DumpWindow window;

    // Whether the dump is a snapshot's RAM rather than the file from origin.
    bool IsContainer() const {
        return contents.kind == InputContents::ramInFile ||
               contents.kind == InputContents::ramUnpacked;
    }
};

// A dump or a picture that is one of the program's standard streams: the
// stream gets nothing from now on, and standard output being one of them
// refuses the run, since the report and the file would spoil each other. The
// refusal goes to the other stream where that is free.
bool RefuseStreams(cHeldOutput& report, std::uint32_t streams, const char* refusal) {
    report.Bar(streams);
    if ((streams & kStandardOutput) == 0) {
        return true;
    }
    report.SayAside(refusal);
    return false;
}

}  // namespace

bool CheckStreamsByName(cHeldOutput& report, const char* inputName, const char* outputName) {
    // A console, a pipe or a terminal can never be one of the run's files:
    // only a stream that writes to a regular file (as the entry measured
    // them for the report) is looked at.
    const std::uint32_t regular = report.RegularStreams();
    if (regular == 0) {
        return true;
    }
    // Before the dump is opened: an open that fails (on Windows the dump
    // that the console appends the report to cannot be opened denying
    // writers) would otherwise write its report into the dump.
    return RefuseStreams(report, StandardStreamsNamed(inputName) & regular,
                         kInputIsStandardOutput) &&
           RefuseStreams(report, StandardStreamsNamed(outputName) & regular,
                         kOutputIsStandardOutput);
}

namespace {

// The opened dump, looked at as the file it is, whatever names lead to it;
// then the held report may go out.
bool ReleaseReport(CaveRun& run) {
    if (!RefuseStreams(run.report, StandardStreamsOf(run.input), kInputIsStandardOutput)) {
        return false;
    }
    run.report.Release();
    return true;
}

// The output as opened: the file library never replaces a file that a
// standard stream writes to (also one that a name leads to only since it
// was looked at): such a file is left as it was, and the run refused.
bool CheckOpenedOutput(CaveRun& run, const cBitmapFile& bitmap) {
    const std::uint32_t streams = bitmap.RefusedStreams();
    if (streams == 0) {
        return true;
    }
    if ((streams & kStandardOutput) == 0) {
        // Only standard error writes to it: the picture cannot be made
        // there, and the report says so on standard output.
        run.report.Bar(streams);
        return Refuse(kOutputIsStandardError);
    }
    return RefuseStreams(run.report, streams, kOutputIsStandardOutput);
}

// The open line and the length line; a failure to take the length is
// reported right after the open line's closing quotation mark.
bool MeasureInput(CaveRun& run) {
    std::cout << "Opened input file : \"" << run.input.GetFullPath() << '"';
    run.length = run.input.GetLength();
    // A later stamp with other contents marks means another program changed
    // the file during the run.
    run.measured = std::make_unique<cFileStamp>(run.input);
    std::cout << std::endl;
    std::cout << " : Length is " << run.length << std::endl;
    return run.length != 0 || Refuse("!Input file is empty!");
}

// What the input is, told by its content unless /o gave the origin: a raw
// dump, read from origin; or a snapshot, compressed or not, whose RAM is
// the dump, with its report line. One that cannot be read is refused here,
// before any output exists.
bool ReadContents(CaveRun& run, std::uint16_t& origin) {
    origin = run.layout.origin;
    if (!run.layout.origin_given) {
        run.contents = ReadInput(InputSource(run.input, run.length));
        if (run.contents.kind == InputContents::refused) {
            return Refuse(RefusalLine(run.contents).c_str());
        }
        if (run.IsContainer()) {
            Say(run.contents.line.c_str());
            return true;
        }
    }
    // The window would end before it starts.
    return origin <= run.length || Refuse("!Origin is beyond the end of the input file!");
}

// The window the dump supplies, its Active mapping line, and the checks that
// the three blocks the picture needs lie inside it.
bool CheckBlocks(CaveRun& run, std::uint16_t origin) {
    const DumpLayout& layout = run.layout;
    DumpWindow& window = run.window;
    window.base_addr = layout.base_addr;
    if (run.IsContainer()) {
        // A snapshot's window ends with its RAM.
        window.origin = 0;
        window.end = std::uint64_t{layout.base_addr} + run.contents.ramLength;
    } else {
        window.origin = origin;
        window.end = std::uint64_t{layout.base_addr} + (run.length - origin);
    }

    char range[64];
    // The last address in 32 bits: an empty window from $0000 shows $ffffffff.
    std::snprintf(range, sizeof range, "Active mapping : $%04x - $%x",
                  static_cast<unsigned>(window.base_addr),
                  static_cast<unsigned>(static_cast<std::uint32_t>(window.end - 1)));
    Say(range);

    if (!window.Covers(layout.coldata, kColourBytes)) {
        return Refuse("!Buffered colour info not in mapping!");
    }
    if (!window.Covers(layout.chardata, kCharSetBytes)) {
        return Refuse("!Character set not in mapping!");
    }
    return window.Covers(layout.excave, kCaveBytes) || Refuse("!Expanded cave not in mapping!");
}

// Maps the whole input read-only. A dump emptied since it was measured
// cannot be mapped at all, and may be filled again by now, as a program
// saving it anew does: a dump that is not as measured was changed under the
// run. Any other failure passes on as raised.
bool MapInputAsMeasured(CaveRun& run, cFileMapping& mapping) {
    try {
        mapping.Create(run.input, kPageReadOnly, 0, false, nullptr, true);
    } catch (const cFileException&) {
        const cFileStamp now(run.input);
        if (now.GetSize() < run.length) {
            return Refuse(kInputShrank);
        }
        if (!now.SameContents(*run.measured)) {
            return Refuse(kInputChanged);
        }
        throw;
    }
    return true;
}

// The window may only cover bytes the view really holds. It starts at the
// view's first byte, at the RAM of a snapshot in the file, or at the RAM
// unpacked from a compressed one.
bool ViewHoldsInput(CaveRun& run, const cMappedView& view) {
    if (view.GetSize() < run.length) {
        return Refuse(kInputShrank);
    }
    const auto* base = static_cast<const std::uint8_t*>(view.GetBase());
    switch (run.contents.kind) {
        case InputContents::ramInFile:
            run.window.bytes = base + run.contents.ramOffset;
            break;
        case InputContents::ramUnpacked:
            run.window.bytes = run.contents.ram.data();
            break;
        default:
            run.window.bytes = base;
            break;
    }
    return true;
}

// Where the other game version's expanded cave is, for the hint: only when
// /x did not name the address and the window holds it.
const std::uint8_t* OtherVersionCave(const CaveRun& run) {
    const std::uint16_t other = OtherVersionExcave(run.layout.version_no);
    if (run.layout.excave_given || !run.window.Covers(other, kExpandedCaveBytes)) {
        return nullptr;
    }
    return run.window.PointerAt(other);
}

// Draws from the private copy under the guard of both mappings: a page of
// either file that faults (cut short by another program, unreadable) ends
// the drawing with a refusal instead of the process.
bool DrawFromPrivateCopy(Drawing& drawing, const cMappedView& inputView) {
    const cMappedView* faulted =
        GuardMappedAccess({&inputView, &drawing.bitmap->GetView()}, DrawCave, &drawing);
    if (faulted != nullptr) {
        return Refuse(faulted == &inputView ? kInputFault : kOutputFault);
    }
    if (!drawing.markBoxes) {
        Say("Lattice not in mapping, no out-boxes marked.");
    }
    return true;
}

// The bytes drawn from, then the file's size and modification time: a
// rewrite that the comparison missed (made and undone while the run drew)
// still moves the time.
// A snapshot is read again, as the file is now: a program that saved it
// anew through a mapping of its own may have moved the RAM without moving
// the time, and the RAM unpacked from a compressed file is not the file's
// bytes. A raw dump is not read twice.
bool InputUnchanged(const CaveRun& run, const Drawing& drawing) {
    return (drawing.unchanged && run.measured->GetSize() == run.length &&
            (!run.IsContainer() ||
             SameContents(run.contents, ReadInput(InputSource(run.input, run.length)))) &&
            cFileStamp(run.input).SameContents(*run.measured)) ||
           Refuse(kInputChanged);
}

// The hint at the other game version for the cave drawn, or null.
const char* HintOf(const Drawing& drawing, const DumpLayout& layout) {
    return drawing.otherCave == nullptr
               ? nullptr
               : VersionHint(layout.version_no, drawing.caveShowsFrame, drawing.otherShowsFrame);
}

// A picture that nobody can find is no success either.
bool OutputStillNamed(const cBitmapFile& bitmap) {
    const cFile& output = bitmap.GetFile();
    return cFileStamp(output).IsNamedBy(output.GetFullPath().c_str()) || Refuse(kOutputGone);
}

}  // namespace

int RenderCave(const DumpLayout& layout, const char* inputName, const char* outputName,
               cHeldOutput& report) {
    if (!CheckStreamsByName(report, inputName, outputName)) {
        return 1;
    }
    cFile input(inputName, kInputFlags);
    CaveRun run(layout, report, input);
    std::uint16_t origin = 0;
    if (!ReleaseReport(run) || !MeasureInput(run) || !ReadContents(run, origin) ||
        !CheckBlocks(run, origin)) {
        return 1;
    }

    Say("Creating bitmap...");
    // The version hint goes to standard error once the report is done and
    // the picture complete; standard output and the status stay as they are.
    const char* hint = nullptr;
    {
        cBitmapFile bitmap(outputName, kCaveWidth, kCaveHeight);
        if (!CheckOpenedOutput(run, bitmap)) {
            return 1;
        }
        {
            cFileMapping inputMapping;
            if (!MapInputAsMeasured(run, inputMapping)) {
                return 1;
            }
            cMappedView inputView(inputMapping, kFileMapRead, 0, 0);
            Drawing drawing{&bitmap,
                            &run.window,
                            &layout,
                            run.window.Covers(layout.lattice, kLatticeBytes),
                            {}};
            if (!ViewHoldsInput(run, inputView)) {
                return 1;
            }
            drawing.otherCave = OtherVersionCave(run);
            if (!DrawFromPrivateCopy(drawing, inputView) || !InputUnchanged(run, drawing) ||
                !OutputStillNamed(bitmap)) {
                return 1;
            }
            Say("Bitmap created successfully.");
            hint = HintOf(drawing, layout);
        }  // the input's view, then its mapping
    }      // the bitmap, which completes the output file
    // Not on a standard error that is one of the run's files.
    if (hint != nullptr && !report.IsBarred(kStandardError)) {
        std::cerr << hint << std::endl;
    }
    return 0;
}
