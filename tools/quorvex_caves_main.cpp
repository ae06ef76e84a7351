// quorvex-caves [options] DUMP OUTPUT
//
// Writes the game's caves, as the dump's cave table defines them, to
// OUTPUT: a BDCFF game file (.bd), the maps in text (.txt), the caves as
// JSON (.json) or a sheet of every cave of one level (.png). "-" writes to
// standard output, the report then going to standard error.

#include "CavesEntry.h"
#include "WriteSignals.h"

int main(int argc, char** argv) {
    // A reader of standard output that goes away, or a file-size limit, makes
    // the write fail instead of ending the run by a signal.
    IgnoreWriteSignals();
    return RunQuorvexCaves(argc, argv);
}
