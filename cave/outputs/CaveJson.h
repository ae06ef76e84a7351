#pragma once
// The cave as JSON: its size, the text map's rows, the counts, the exits,
// Rockford and the colours. Written by hand in a fixed order, so that the
// same cave always gives the same bytes.

#include <string>

#include "CaveFacts.h"

std::string CaveJsonFile(const CaveFacts& facts);
