// The Windows backend's signals of failed writes: there are none.

#include "OsFile.h"

namespace os {

void IgnoreWriteSignals() {}  // no signal ends a Windows process for a failed write

}  // namespace os
