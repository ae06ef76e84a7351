#pragma once
// The output's format, chosen by the output file's name: its extension, in
// any case. A name with none of these extensions gets the BMP.

#include <cstdint>

enum class OutputFormat : std::uint8_t { bmp, png, text, json, bdcff };

// The format for an output name: ".png", ".txt", ".json" or ".bd" at its end
// (any case), otherwise the BMP.
OutputFormat OutputFormatOf(const char* outputName);

// Whether the format is made from the lattice (the cave map), so that the
// lattice must lie inside the dump: the text map, the JSON and the cave file.
bool NeedsLattice(OutputFormat format);
