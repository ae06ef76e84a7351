#pragma once
// What an encoded output is made from, and what its encoder gives back. The
// cave job hands every encoder the same source; an encoder asks it only for
// what its format is made of: the cave's facts (the lattice, the colours, the
// version, the input's name) or the picture drawn in memory.

#include <string>

#include "CaveFacts.h"

class cCanvas;

class cOutputSource {
public:
    // The cave's facts, from the job's copy of the blocks. The copy holds the
    // lattice only when the format's row says that it needs it.
    virtual CaveFacts Facts() const = 0;
    // The picture drawn into memory, pixel for pixel as the BMP shows it.
    // Raises std::bad_alloc when the memory cannot be had.
    virtual cCanvas Picture() const = 0;

protected:
    cOutputSource() = default;
    cOutputSource(const cOutputSource&) = default;
    cOutputSource& operator=(const cOutputSource&) = default;
    ~cOutputSource() = default;
};

// An encoder's answer: the file's bytes when made, else the refusal's line
// ("!...!"), which the job prints before it ends with status 1.
struct EncodedOutput {
    bool made;
    std::string bytes;
};

// The face every encoder of the table of outputs has.
using OutputEncoder = EncodedOutput (*)(const cOutputSource& source);
