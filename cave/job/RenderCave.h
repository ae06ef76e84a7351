#pragma once
// The cave job: opens the dump, checks that the game's data lie inside it,
// copies them out and makes every check on the dump, and only then replaces
// the output: a BMP of the 80 x 44 cells of the cave with the out-boxes on
// its border outlined, or by the output's name (.png, .txt, .json, .bd in
// any case) the picture or the cave's data in that format (the table of
// outputs, outputs/OutputFormat.h).
// Without /o, the input is told by its content: a snapshot (VICE, Frodo, a
// RetroArch state, any of them gzip- or rzip-compressed) is read as its
// 64 KiB of RAM, and one that cannot be read is refused; anything else is
// the dump. When the cave drawn shows no frame, a hint says so on the error
// stream after the report: try the other game version, whose cave does show
// one, or this does not look like a dump at all. A file error of the dump's
// or the output's open leaves a hint in report (which file, which part of
// its path) for the caller to write after the error's lines. Returns 0 when
// the output was written, 1 when it refused the dump or the output after
// printing why (also when another program changed or cut short either file
// while the run had it, or removed or replaced the output; and when either
// file is the program's own standard output);
// a cFileException passes out after every object it made has been closed.

#include "DumpLayout.h"

class cHeldOutput;

// The caller has looked at the two names before its first line
// (CheckStreamsByName) and refused the run when standard output is one of
// them. The job looks at the dump again once it is open, and at the output
// once it is: standard output being one of them (a name that leads there
// only since it was looked at) refuses the run, said on standard error,
// and a standard error that is one of them gets nothing more. A picture's
// report says "Creating bitmap..." and "Bitmap created successfully.", a
// cave file's (text map, JSON, BDCFF) "Creating cave file..." and "Cave
// file created successfully.".
int RenderCave(const DumpLayout& layout, const char* inputName, const char* outputName,
               cHeldOutput& report);
