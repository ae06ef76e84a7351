#pragma once
// The one set-up of the signals that a failed write raises, for every
// program over the file library.

// Makes a write fail instead of ending the process when its reader has gone
// (SIGPIPE) or it passes the file-size limit (SIGXFSZ, ulimit -f): the write
// then reports EPIPE or EFBIG, which the program handles as any other
// failed write (quorvex: a lost report line costs only the report; a
// picture past the limit is a file error). Nothing to do on Windows.
void IgnoreWriteSignals();
