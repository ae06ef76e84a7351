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
// refuses the run, since the report and the file would spoil each other;
// the report, the refusal included, goes on on standard error where that is
// free. Standard error alone refuses nothing: the run goes on as its opens
// decide, with no word on it. The refusal line, or null.
const char* BarStreams(cHeldOutput& report, std::uint32_t streams, const char* refusal) {
    report.Bar(streams);
    return (streams & kStandardOutput) != 0 ? refusal : nullptr;
}

bool RefuseStreams(cHeldOutput& report, std::uint32_t streams, const char* refusal) {
    const char* line = BarStreams(report, streams, refusal);
    return line == nullptr || Refuse(line);
}

}  // namespace

const char* CheckStreamsByName(cHeldOutput& report, const char* inputName, const char* outputName) {
    // Only a stream that a file name can lead to is looked at; whatever its
    // kind, it is compared with the named file by identity.
    const std::uint32_t named = report.NamedStreams();
    if (named == 0) {
        return nullptr;
    }
    // Before the first line and before the dump is opened: an open that
    // fails (on Windows the dump that the console appends the report to
    // cannot be opened denying writers) would otherwise have written its
    // report into the dump.
    const char* input =
        BarStreams(report, StandardStreamsNamed(inputName) & named, kInputIsStandardOutput);
    const char* output =
        BarStreams(report, StandardStreamsNamed(outputName) & named, kOutputIsStandardOutput);
    return input != nullptr ? input : output;
}

bool CheckOpenedInput(CaveRun& run) {
    return RefuseStreams(run.report, StandardStreamsOf(run.input), kInputIsStandardOutput);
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
