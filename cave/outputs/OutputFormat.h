#pragma once
// The table of outputs: one row per format, chosen by the output file's
// name, its extension in any case; a name with none of the extensions gets
// the BMP. A row says whether the format is made from the lattice (which
// must then lie inside the dump) and names its encoder. A new format is one
// unit in outputs/ (an encoder of OutputSource.h's face) and one row here.

#include <cstddef>
#include <cstdint>

#include "OutputSource.h"

enum class OutputFormat : std::uint8_t { bmp, png, text, json, bdcff };

struct OutputFormatRow {
    OutputFormat format;
    // The name's ending, with its dot, in lower case; null in the BMP's row,
    // which every name that ends in none of the others gets.
    const char* extension;
    // Whether the output is made from the lattice (the cave map), so that a
    // dump whose window does not hold it is refused before any file exists.
    bool needsLattice;
    // Makes the file's bytes in memory before its file exists; null in the
    // BMP's row, whose picture is drawn straight into its mapped file.
    OutputEncoder encode;
};

// The rows, the BMP's last.
extern const OutputFormatRow kOutputFormats[];
extern const std::size_t kOutputFormatCount;

// The row for an output name: the first whose extension ends the name (any
// case), otherwise the BMP's.
const OutputFormatRow& OutputFormatOf(const char* outputName);

// Whether name ends in the extension (lower case, with its dot), in any case:
// the one test of an output's name, for the companions' outputs too.
bool NameEndsWith(const char* name, const char* extension);
