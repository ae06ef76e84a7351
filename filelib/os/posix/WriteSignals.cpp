// The POSIX backend's signals of failed writes: ignored, so that a write to
// a pipe without a reader fails with EPIPE and a write beyond the file-size
// limit with EFBIG, each reported as a file error, instead of ending the
// process halfway through its work.

#include <csignal>

#include "OsFile.h"

namespace os {

void IgnoreWriteSignals() {
#ifdef SIGPIPE
    std::signal(SIGPIPE, SIG_IGN);
#endif
#ifdef SIGXFSZ
    std::signal(SIGXFSZ, SIG_IGN);
#endif
}

}  // namespace os
