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
// the dump. When the cave drawn shows no frame and the other game version's
// does, a hint says so on the error stream after the report. Returns 0 when
// the output was written, 1 when it refused the dump or the output after
// printing why (also when another program changed or cut short either file
// while the run had it, or removed or replaced the output; and when either
// file is the program's own standard output);
// a cFileException passes out after every object it made has been closed.

#include "DumpLayout.h"

class cHeldOutput;

// The caller may hold back the lines it printed before the job (the
// switches' echo lines) in report until the job knows where its report may
// go. Before its first line the job looks at the dump and the picture (by
// their names, and the dump again once it is open): when standard output is
// one of them, it gets not one byte of the report, the job says so on the
// error stream and returns 1; otherwise the held lines go out. A standard
// error that is one of them gets nothing from the job.
int RenderCave(const DumpLayout& layout, const char* inputName, const char* outputName,
               cHeldOutput& report);
