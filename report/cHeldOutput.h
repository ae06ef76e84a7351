#pragma once
// cHeldOutput: the run's two report streams, standard output and standard
// error, and what may reach them. The report goes to standard output; the
// error stream takes the hints, and the whole report where standard output
// may not have it.
//
// A stream that is one of the run's own files (the dump or the picture) is
// barred: the report is held off it. Standard output barred, the report's
// lines go to standard error instead, in their order, each as it is
// written; standard error barred, it gets nothing, and with both barred the
// lines go nowhere.
//
// The object borrows the streams' buffers and gives them back when it is
// destroyed.

#include <cstdint>
#include <ostream>
#include <streambuf>
#include <string>
#include <utility>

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
    // Gives the streams their own buffers back.
    ~cHeldOutput();

    // The streams (kStandardOutput, kStandardError) that are one of the run's
    // own files: from now on they get nothing, and what is written to
    // standard output goes to standard error while that is free.
    void Bar(std::uint32_t streams);
    bool IsBarred(std::uint32_t stream) const { return (barred & stream) != 0; }
    // The streams given at construction as ones a file name can lead to.
    std::uint32_t NamedStreams() const { return named; }

    // A hint for standard error that belongs after lines not yet written
    // (a file error's, which the entry writes): kept until SayHint.
    void NoteHint(std::string line) { hint = std::move(line); }
    // Writes the hint kept, if any, on standard error unless that is
    // barred, and forgets it.
    void SayHint();

private:
    // Takes every byte and keeps none.
    class cDiscard : public std::streambuf {
    protected:
        int_type overflow(int_type c) override { return traits_type::not_eof(c); }
        std::streamsize xsputn(const char_type*, std::streamsize count) override { return count; }
    };

    std::ostream& output;
    std::ostream& error;
    cDiscard discard;
    std::streambuf* ownOutput = nullptr;  // standard output's own buffer while barred
    std::streambuf* ownError = nullptr;   // standard error's own buffer while barred
    std::uint32_t named;
    std::uint32_t barred = 0;
    std::string hint;
};
