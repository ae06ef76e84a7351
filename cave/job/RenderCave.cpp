#include "RenderCave.h"

#include <algorithm>
#include <string>

#include "CaveDrawing.h"
#include "CaveInput.h"
#include "CaveRun.h"
#include "CaveStreams.h"
#include "CaveTableRead.h"
#include "FileHints.h"
#include "StandardStreams.h"
#include "cFile.h"
#include "cFileException.h"
#include "cFileMapping.h"
#include "cFileStamp.h"
#include "cHeldOutput.h"
#include "cMappedView.h"
#include "outputs/OutputFormat.h"
#include "outputs/cEncodedFile.h"
#include "picture/cBitmapFile.h"

namespace {

constexpr std::uint32_t kInputFlags =
    cFile::openRead | cFile::openShareRead | cFile::openKeepExisting;

constexpr const char* kOutputGone = "!Output file was removed or replaced during the run!";
constexpr const char* kLatticeMissing = "!Lattice not in mapping!";
constexpr FileRole kDumpRole = FileRole::dump;
constexpr FileRole kOutputRole = FileRole::output;
constexpr const char* kNoOutBoxes = "Lattice not in mapping, no out-boxes marked.";

// A format made from the lattice (the text map, the JSON, the cave file) is
// refused when the window does not hold it.
bool LatticeForFormat(const CaveRun& run, const OutputFormatRow& format) {
    return !format.needsLattice || run.window.Covers(run.layout.lattice, kLatticeBytes) ||
           Refuse(kLatticeMissing);
}

// Copies the blocks the picture is made from out of the dump and makes
// every check on the dump; nothing of the output exists yet. The dump's
// view and mapping are released on return.
bool CopyAndCheckDump(CaveRun& run, Drawing& drawing) {
    cFileMapping inputMapping;
    cMappedView inputView;
    if (!MapInputAsMeasured(run, inputMapping, inputView)) {
        return false;
    }
    if (!ViewHoldsInput(run, inputView)) {
        return false;
    }
    drawing.otherCave = OtherVersionCave(run);
    if (run.contents.kind == RamLocation::rawDump) {
        // A raw dump's first bytes may tell what else the file is.
        drawing.fileHead = static_cast<const std::uint8_t*>(inputView.GetBase());
        drawing.fileHeadLength = std::min<std::size_t>(kFileHeadBytes, run.length);
    }
    return CopyBlocks(drawing, inputView) &&
           (drawing.naming == nullptr || NameFromDump(run.window, inputView, drawing.blocks.lattice,
                                                      *drawing.naming, drawing.unchanged)) &&
           InputUnchanged(run, drawing.unchanged);
}

// A picture that nobody can find is no success either.
bool OutputStillNamed(const cFile& output) {
    return cFileStamp(output).IsNamedBy(output.GetFullPath().c_str()) || Refuse(kOutputGone);
}

// The report's lines of the making: a picture's (the BMP, the PNG), or a
// cave file's (the text map, the JSON, the BDCFF file), which is no bitmap.
struct MakingLines {
    const char* creating;
    const char* created;
};

MakingLines MakingLinesOf(OutputFormat format) {
    if (format == OutputFormat::bmp || format == OutputFormat::png) {
        return {"Creating bitmap...", "Bitmap created successfully."};
    }
    return {"Creating cave file...", "Cave file created successfully."};
}

// The output, once opened (a bitmap or an encoded file): refused as one of
// the standard streams, filled from memory under the fault guard (false
// after its refusal); the lattice's warning when no out-boxes could be
// marked, in its place once the picture is drawn; still named; then the
// success line. The caller's destruction of the output completes the file.
template <class Output, class Fill>
bool Finish(CaveRun& run, const Drawing& drawing, const char* created, Output& output, Fill fill) {
    if (!CheckOpenedOutput(run, output.GetFile())) {
        return false;
    }
    if (!fill(output)) {
        return false;
    }
    if (!drawing.markBoxes) {
        Say(kNoOutBoxes);
    }
    if (!OutputStillNamed(output.GetFile())) {
        return false;
    }
    Say(created);
    return true;
}

}  // namespace

namespace {

// The job's steps. opening names the file whose open is under way while it
// is, for the hint that follows a file error of that open.
int RenderSteps(const DumpLayout& layout, const char* inputName, const char* outputName,
                cHeldOutput& report, const FileRole*& opening) {
    const OutputFormatRow& format = OutputFormatOf(outputName);
    const MakingLines lines = MakingLinesOf(format.format);
    opening = &kDumpRole;
    cFile input(inputName, kInputFlags);
    opening = nullptr;
    CaveRun run(layout, report, input);
    std::uint16_t origin = 0;
    if (!CheckOpenedInput(run) || !MeasureInput(run) || !ReadContents(run, origin) ||
        !CheckBlocks(run, origin) || !LatticeForFormat(run, format)) {
        return 1;
    }

    Say(lines.creating);
    // Every check on the dump is made, from a private copy of the blocks
    // the picture is made from, before the output's create-always open: a
    // run refused until then leaves a file of the output's name as it was.
    // After the open only the copy is read.
    Drawing drawing{&run.window, &layout, run.window.Covers(layout.lattice, kLatticeBytes), {}};
    // Only the data outputs read the cave table: a picture's run is as it
    // was without it.
    LiveCaveName naming;
    if (format.needsLattice) {
        drawing.naming = &naming;
    }
    if (!CopyAndCheckDump(run, drawing)) {
        return 1;
    }
    if (format.encode == nullptr) {
        opening = &kOutputRole;
        cBitmapFile bitmap(outputName, kCaveWidth, kCaveHeight);
        opening = nullptr;
        if (!Finish(run, drawing, lines.created, bitmap,
                    [&drawing](cBitmapFile& out) { return DrawPicture(drawing, out); })) {
            return 1;
        }
    } else {
        // An encoded output is made whole in memory before its file exists.
        const EncodedOutput file = format.encode(cDrawingSource(drawing, inputName));
        if (!file.made) {
            Refuse(file.bytes.c_str());
            return 1;
        }
        opening = &kOutputRole;
        cEncodedFile encoded(outputName, static_cast<std::uint32_t>(file.bytes.size()));
        opening = nullptr;
        if (!Finish(run, drawing, lines.created, encoded, [&file](cEncodedFile& out) {
                return out.Store(file.bytes) || Refuse(kOutputFault);
            })) {
            return 1;
        }
    }  // the output's destruction completes the file
    // The version hint goes to standard error once the report is done and
    // the output complete; standard output and the status stay as they are.
    // Not on a standard error that is one of the run's files.
    if (const char* hint = HintOf(drawing, layout)) {
        report.NoteHint(hint);
        report.SayHint();
    }
    return 0;
}

}  // namespace

int RenderCave(const DumpLayout& layout, const char* inputName, const char* outputName,
               cHeldOutput& report) {
    const FileRole* opening = nullptr;
    try {
        return RenderSteps(layout, inputName, outputName, report, opening);
    } catch (const cFileException&) {
        if (opening != nullptr) {
            report.NoteHint(
                FileHint(*opening, *opening == FileRole::dump ? inputName : outputName));
        }
        throw;
    }
}
