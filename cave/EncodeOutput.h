#pragma once
// The bytes of an output that is encoded before its file exists: the
// picture as a PNG, or the cave's data as the text map, the JSON or the
// cave file, chosen by the output's format.

#include <string>

#include "CaveFacts.h"
#include "OutputFormat.h"

class cCanvas;

// Fills bytes with the file of format (any but the BMP, which the bitmap
// file writes itself). False after the refusal's line when the format
// cannot hold the cave (a code the game does not use, for the cave file).
// facts is read only by the data formats.
bool EncodeOutput(OutputFormat format, const cCanvas& picture, const CaveFacts& facts,
                  std::string& bytes);
