#pragma once
// cHeldOutput: the run's two report streams, standard output and standard
// error, and what may reach them. The report goes to standard output; the
// error stream takes only what concerns the streams themselves.
//
// - Held: when a file name can lead to standard output (a regular file, a
//   device, a pipe that /dev/stdout names...) it may be one of the run's own
//   files (quorvex d.bin x.bmp >> d.bin), so the entry keeps the lines
//   written to it in memory until the cave job knows that it is not.
//   Released, the lines go out as they were written, so the stream receives
//   the same bytes as without the hold.
// - Barred: a stream that is one of the run's files (the dump or the
//   picture) gets nothing at all: what is held for it is dropped, and what is
//   written to it later goes nowhere.
//
// The object borrows the streams' buffers and gives them back when it is
// destroyed.

#include <cstdint>
#include <ostream>
#include <sstream>
#include <streambuf>

#include "StandardStreams.h"

class cHeldOutput {
public:
    // namedStreams: the standard streams (kStandardOutput, kStandardError)
    // that a file name can lead to, as the caller measured them once for the
    // run (NamedStandardStreams); only those can be one of the run's own
    // files.
    cHeldOutput(std::ostream& output, std::ostream& error, std::uint32_t namedStreams = 0)
        : output(output), error(error), named(namedStreams) {}
    cHeldOutput(const cHeldOutput&) = delete;
    cHeldOutput& operator=(const cHeldOutput&) = delete;
    // Gives the streams their own buffers back. A path that neither released
    // nor dropped the held lines (an unexpected exception) ends without them.
    ~cHeldOutput();

    // From now on standard output's lines are kept here.
    void Hold();
    bool IsHolding() const { return realOutput != nullptr; }
    // Writes the held lines to standard output and flushes it; from then on
    // it writes as before. A failed write leaves the stream's state as the
    // stream sets it. Nothing happens when nothing is held.
    void Release();

    // The streams (kStandardOutput, kStandardError) that are one of the run's
    // own files: from now on they get nothing.
    void Bar(std::uint32_t streams);
    bool IsBarred(std::uint32_t stream) const { return (barred & stream) != 0; }
    // The streams given at construction as ones a file name can lead to.
    std::uint32_t NamedStreams() const { return named; }

    // A refusal that concerns the streams themselves: on standard error when
    // it is free, else on standard output when that is free, else nowhere.
    void SayAside(const char* line);
    // Where a refusal of the report goes: standard output when it is free,
    // else standard error when that is free; null when neither is.
    std::ostream* ReportStream();

private:
    // Takes every byte and keeps none.
    class cDiscard : public std::streambuf {
    protected:
        int_type overflow(int_type c) override { return traits_type::not_eof(c); }
        std::streamsize xsputn(const char_type*, std::streamsize count) override { return count; }
    };

    std::ostream& output;
    std::ostream& error;
    std::stringbuf held;
    cDiscard discard;
    std::streambuf* realOutput = nullptr;    // standard output's own buffer while holding
    std::streambuf* barredOutput = nullptr;  // its own buffer while barred
    std::streambuf* barredError = nullptr;   // standard error's own buffer while barred
    std::uint32_t named;
    std::uint32_t barred = 0;
};
