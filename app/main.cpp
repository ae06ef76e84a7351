#include "Entry.h"
#include "WriteSignals.h"

int main(int argc, char** argv) {
    // A reader of standard output that goes away, or a file-size limit below
    // the picture, must not kill the run halfway: the write fails instead.
    // A lost report line costs only the report; a picture that does not fit
    // ends the run with status 1 ("File too large").
    IgnoreWriteSignals();
    return RunQuorvex(argc, argv);
}
