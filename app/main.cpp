#include "Entry.h"
#include "WriteSignals.h"

int main(int argc, char** argv) {
    // A reader of standard output that goes away, or a file-size limit below
    // the picture, must not kill the run halfway: the write fails instead,
    // and the entry ends the run with status 1 (a full file reports "File
    // too large").
    IgnoreWriteSignals();
    return RunQuorvex(argc, argv);
}
