#pragma once
// cHeldOutput: keeps the lines written to a stream back in memory until it
// is known where they may go. The entry holds the switches' echo lines this
// way and hands the hold to the cave job, which lets them out once it has
// opened the dump: a dump that is the program's own standard output
// (quorvex d.bin x.bmp >> d.bin) must not get one byte of the report.
// Released, the lines go out as they were written, so the stream receives
// the same bytes as without the hold.

#include <ostream>
#include <sstream>

class cHeldOutput {
public:
    explicit cHeldOutput(std::ostream& stream) : stream(stream) {}
    cHeldOutput(const cHeldOutput&) = delete;
    cHeldOutput& operator=(const cHeldOutput&) = delete;
    // Drops what is still held: a path that neither released nor dropped
    // the lines (an unexpected exception) ends without them.
    ~cHeldOutput() { Drop(); }

    // From now on the stream's lines are kept here.
    void Hold();
    // Writes the held lines to the stream and flushes it; from then on the
    // stream writes as before. A failed write raises as the stream's
    // exception mask says. Nothing happens when nothing is held.
    void Release();
    // Forgets the held lines; the stream writes as before.
    void Drop();

private:
    std::ostream& stream;
    std::stringbuf held;
    std::streambuf* real = nullptr;  // the stream's own buffer while holding
};
