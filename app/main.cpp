#include <csignal>

#include "Entry.h"

int main(int argc, char** argv) {
#ifdef SIGPIPE
    // A reader of standard output that goes away must not kill the run
    // halfway through the picture: with the signal ignored the write fails
    // instead, and the entry ends the run with status 1.
    std::signal(SIGPIPE, SIG_IGN);
#endif
#ifdef SIGXFSZ
    // Likewise a file-size limit (ulimit -f) below the picture: the call
    // that would pass it fails with EFBIG instead, which is reported as the
    // file error "File too large".
    std::signal(SIGXFSZ, SIG_IGN);
#endif
    return RunQuorvex(argc, argv);
}
