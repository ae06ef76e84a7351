#pragma once
// The bytes of an output that is encoded before its file exists: the
// picture drawn in memory as a PNG, or the cave's data as the text map, the
// JSON or the cave file, chosen by the output's format.

#include <string>

#include "CaveDrawing.h"
#include "outputs/OutputFormat.h"

// Fills bytes with the file of format (any but the BMP, which the bitmap
// file writes itself) made from the drawing's copy of the blocks; inputName
// names the cave in the data formats. False after the refusal's line when
// the format cannot hold the cave (a code the game does not use, for the
// cave file).
bool EncodeOutput(OutputFormat format, const Drawing& drawing, const char* inputName,
                  std::string& bytes);
