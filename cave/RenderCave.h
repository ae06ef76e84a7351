#pragma once
// The cave job: opens the dump, checks that the game's data lie inside it,
// draws the 80 x 44 cells of the cave into a new BMP and outlines the
// out-boxes on the cave's border. Without /o, a dump that is a VICE snapshot
// is read from the offset of the C64's RAM in it, and one whose module chain
// cannot be read is refused. Returns 0 when the bitmap was written, 1
// when it refused the dump or the output after printing why (also when
// another program changed or cut short either file while the run had it);
// a cFileException passes out after every object it made has been closed.

#include "DumpLayout.h"

int RenderCave(const DumpLayout& layout, const char* inputName, const char* outputName);
