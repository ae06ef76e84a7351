#include "Entry.h"
#include "StandardStreams.h"
#include "WriteSignals.h"

int main(int argc, char** argv) {
    // A standard stream closed at start-up is no file of the run: it gets
    // the null device before the first open, so that neither the dump nor
    // the picture takes its number.
    PrepareStandardStreams();
    // A reader of standard output that goes away, or a file-size limit below
    // the picture, must not kill the run halfway: the write fails instead.
    // A lost report line costs only the report; a picture that does not fit
    // ends the run with status 1 ("File too large").
    IgnoreWriteSignals();
    return RunQuorvex(argc, argv);
}
