#pragma once
// The cave job's look at the program's standard streams: a dump or a
// picture that is one of them gets nothing more on that stream, and standard
// output being one of them refuses the run.

#include "CaveRun.h"

// The opened dump, looked at as the file it is, whatever names lead to it;
// then the held report may go out. False when the run is refused.
bool ReleaseReport(CaveRun& run);

// The output as opened: the file library never replaces a file that a
// standard stream writes to (also one that a name leads to only since it
// was looked at): such a file is left as it was, and the run refused.
// refusedStreams: the streams the output's open refused (0 when none).
bool CheckOpenedOutput(CaveRun& run, std::uint32_t refusedStreams);
