#pragma once
// The cave job's look at the program's standard streams: a dump or a
// picture that is one of them gets nothing more on that stream, and standard
// output being one of them refuses the run.

#include "CaveRun.h"

class cFile;
class cHeldOutput;

// Looks, by their names, whether the dump or the picture is one of the
// program's standard streams, without opening either file for reading or
// writing. A stream that is one of them gets nothing from now on (report
// bars it); standard output being one of them refuses the run: false, after
// saying so on the other stream where that is free. The entry calls it for a
// run refused before the cave job (a bad switch value), so that the held
// echo lines never reach the dump or the picture.
bool CheckStreamsByName(cHeldOutput& report, const char* inputName, const char* outputName);

// The opened dump, looked at as the file it is, whatever names lead to it;
// then the held report may go out. False when the run is refused.
bool ReleaseReport(CaveRun& run);

// The output's file after its create-always open: the file library never
// replaces a file that standard output writes to (also one that a name
// leads to only since it was looked at): such a file is left as it was
// (output.RefusedStreams()), and the run refused. An opened output that
// standard error writes to bars that stream; the run goes on.
bool CheckOpenedOutput(CaveRun& run, const cFile& output);
