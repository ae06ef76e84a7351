// The Windows backend's test seams: none are placed here.

#include "OsFile.h"

namespace os {

void SetSeamHook(SeamHook /*hook*/) {}  // the seams are placed in the POSIX backend only

}  // namespace os
