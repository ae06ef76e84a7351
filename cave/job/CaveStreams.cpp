#include "CaveStreams.h"

#include "StandardStreams.h"
#include "cFile.h"
#include "cHeldOutput.h"

namespace {

// The refusals when standard output is one of the run's files.
constexpr const char* kInputIsStandardOutput = "!Input file is the program's standard output!";
constexpr const char* kOutputIsStandardOutput = "!Output file is the program's standard output!";

// A dump or a picture that is one of the program's standard streams: the
// stream gets nothing from now on, and standard output being one of them
// refuses the run, since the report and the file would spoil each other. The
// refusal goes to the other stream where that is free. Standard error alone
// refuses nothing: the run goes on as its opens decide, with no word on it.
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
    // Only a stream that a file name can lead to (as the entry measured
    // them for the report) is looked at; whatever its kind, it is compared
    // with the named file by identity.
    const std::uint32_t named = report.NamedStreams();
    if (named == 0) {
        return true;
    }
    // Before the dump is opened: an open that fails (on Windows the dump
    // that the console appends the report to cannot be opened denying
    // writers) would otherwise write its report into the dump.
    return RefuseStreams(report, StandardStreamsNamed(inputName) & named, kInputIsStandardOutput) &&
           RefuseStreams(report, StandardStreamsNamed(outputName) & named, kOutputIsStandardOutput);
}

bool ReleaseReport(CaveRun& run) {
    if (!RefuseStreams(run.report, StandardStreamsOf(run.input), kInputIsStandardOutput)) {
        return false;
    }
    run.report.Release();
    return true;
}

bool CheckOpenedOutput(CaveRun& run, const cFile& output) {
    // The file library refuses to replace standard output's file; an output
    // it did open may still be standard error's (a name that leads there
    // only since it was looked at), which then gets nothing more.
    const std::uint32_t refused = output.RefusedStreams();
    if (refused != 0) {
        return RefuseStreams(run.report, refused, kOutputIsStandardOutput);
    }
    return RefuseStreams(run.report, StandardStreamsOf(output), kOutputIsStandardOutput);
}
