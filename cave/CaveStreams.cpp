#include "CaveStreams.h"

#include "RenderCave.h"
#include "StandardStreams.h"
#include "cHeldOutput.h"

namespace {

// The refusals when a standard stream is one of the run's files.
constexpr const char* kInputIsStandardOutput = "!Input file is the program's standard output!";
constexpr const char* kOutputIsStandardOutput = "!Output file is the program's standard output!";
constexpr const char* kOutputIsStandardError = "!Output file is the program's standard error!";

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

bool ReleaseReport(CaveRun& run) {
    if (!RefuseStreams(run.report, StandardStreamsOf(run.input), kInputIsStandardOutput)) {
        return false;
    }
    run.report.Release();
    return true;
}

bool CheckOpenedOutput(CaveRun& run, std::uint32_t streams) {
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
