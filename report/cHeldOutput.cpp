/*
 * Redirects two output streams by swapping their buffers: holding collects text in memory, barring
 * discards it. A non-null saved pointer marks a swap still to undo. Bar takes over the pointer
 * Hold saved.
 */
#include "cHeldOutput.h"

#include <string>

cHeldOutput::~cHeldOutput() {
    if (realOutput != nullptr) {
        output.rdbuf(realOutput);
    }
    if (barredOutput != nullptr) {
        output.rdbuf(barredOutput);
    }
    if (barredError != nullptr) {
        error.rdbuf(barredError);
    }
}

void cHeldOutput::Hold() {
    if (realOutput == nullptr && !IsBarred(kStandardOutput)) {
        held.str(std::string());
        realOutput = output.rdbuf(&held);
    }
}

void cHeldOutput::Release() {
    if (realOutput == nullptr) {
        return;
    }
    // The real buffer returns first; otherwise the write below would land in held again.
    output.rdbuf(realOutput);
    realOutput = nullptr;
    const std::string lines = held.str();
    held.str(std::string());
    output.write(lines.data(), static_cast<std::streamsize>(lines.size()));
    output.flush();
}

void cHeldOutput::Bar(std::uint32_t streams) {
    // Bits already barred are masked out: a second swap would save discard as the stream's own
    // buffer.
    const std::uint32_t added = streams & ~barred;
    if ((added & kStandardOutput) != 0) {
        if (realOutput != nullptr) {
            // What was held for it is dropped with the hold.
            barredOutput = realOutput;
            // Null here keeps a later Release from reconnecting the barred stream.
            realOutput = nullptr;
            held.str(std::string());
            output.rdbuf(&discard);
        } else {
            barredOutput = output.rdbuf(&discard);
        }
    }
    if ((added & kStandardError) != 0) {
        barredError = error.rdbuf(&discard);
    }
    barred |= added;
}

void cHeldOutput::SayAside(const char* line) {
    if (!IsBarred(kStandardError)) {
        error << line << std::endl;
    } else if (!IsBarred(kStandardOutput)) {
        Release();
        output << line << std::endl;
    }
}

std::ostream* cHeldOutput::ReportStream() {
    if (!IsBarred(kStandardOutput)) {
        // Held lines go out first, so the caller's text follows them.
        Release();
        return &output;
    }
    return IsBarred(kStandardError) ? nullptr : &error;
}
