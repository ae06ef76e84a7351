#include "RenderCave.h"

#include <iostream>

#include "CaveDrawing.h"
#include "CaveInput.h"
#include "CaveRun.h"
#include "CaveStreams.h"
#include "StandardStreams.h"
#include "cBitmapFile.h"
#include "cFile.h"
#include "cFileMapping.h"
#include "cFileStamp.h"
#include "cHeldOutput.h"
#include "cMappedView.h"

namespace {

constexpr std::uint32_t kInputFlags =
    cFile::openRead | cFile::openShareRead | cFile::openKeepExisting;

constexpr const char* kOutputGone = "!Output file was removed or replaced during the run!";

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
            cMappedView inputView;
            if (!MapInputAsMeasured(run, inputMapping, inputView)) {
                return 1;
            }
            Drawing drawing{&bitmap,
                            &run.window,
                            &layout,
                            run.window.Covers(layout.lattice, kLatticeBytes),
                            {}};
            if (!ViewHoldsInput(run, inputView)) {
                return 1;
            }
            drawing.otherCave = OtherVersionCave(run);
            if (!DrawFromPrivateCopy(drawing, inputView) ||
                !InputUnchanged(run, drawing.unchanged) || !OutputStillNamed(bitmap)) {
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
