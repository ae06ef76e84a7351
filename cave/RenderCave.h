#pragma once
// The cave job: opens the dump, checks that the game's data lie inside it,
// draws the 80 x 44 cells of the cave into a new BMP and outlines the
// out-boxes on the cave's border. Without /o, the input is told by its
// content: a snapshot (VICE, Frodo, a RetroArch state, any of them gzip- or
// rzip-compressed) is read as its 64 KiB of RAM, and one that cannot be read
// is refused; anything else is the dump. When the cave drawn shows no
// frame and the other game version's does, a hint says so on the error
// stream after the report. Returns 0 when the bitmap was written, 1
// when it refused the dump or the output after printing why (also when
// another program changed or cut short either file while the run had it,
// or removed or replaced the output; and when either file is the program's
// own standard output);
// a cFileException passes out after every object it made has been closed.

#include "DumpLayout.h"

class cHeldOutput;

// The caller may hold back the lines it printed before the job (the
// switches' echo lines) in report until the job knows where its report may
// go. Right after the job has opened the dump, and before its first line, it
// lets them out when the report goes on to standard output, and drops them
// when standard output is the dump itself, which then gets not one byte of
// the report (the job says so on the error stream and returns 1).
int RenderCave(const DumpLayout& layout, const char* inputName, const char* outputName,
               cHeldOutput& report);

// For a run that is refused before the cave job opens the dump (a bad
// switch value): true, after saying so on the error stream, when the dump
// is the program's standard output, so that the caller writes nothing to
// it. False when it is not, or cannot be opened to tell.
bool RefuseDumpAsStandardOutput(const char* inputName);
