// The POSIX backend's test seams: one hook pointer, null unless a test
// program installs one (SetSeamHook), asked at the points of OsFile.h's
// SeamPoint. Every other program passes each point with one test of a null
// pointer.

#include <atomic>

#include "Backend.h"
#include "OsFile.h"

namespace os {

namespace {

std::atomic<SeamHook> seamHook{nullptr};

}  // namespace

int posix::AtSeam(SeamPoint point) {
    const SeamHook hook = seamHook.load(std::memory_order_acquire);
    if (hook == nullptr) {
        return 0;
    }
    posix::ErrnoKeeper keep;
    return hook(point);
}

void SetSeamHook(SeamHook hook) { seamHook.store(hook, std::memory_order_release); }

}  // namespace os
