/*
 * Hands the signal set-up to the platform layer.
 */
#include "WriteSignals.h"

#include "OsFile.h"

void IgnoreWriteSignals() { os::IgnoreWriteSignals(); }
