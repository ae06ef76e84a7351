// The Windows backend's guard around work on mapped views.
//
// The one page fault left is EXCEPTION_IN_PAGE_ERROR (0xC0000006): a page of
// a view that cannot be read in, because the network file's server went
// away, the medium was removed or the disk failed. Windows raises it as a
// structured exception at the faulting access; nothing in this program
// handles it, so the process ends with that status (and Windows Error
// Reporting). Catching it would need __try/__except, which mingw-w64's g++
// does not have, or a vectored exception handler that leaves the system's
// exception dispatch by a longjmp: the dispatcher may hold the lock of the
// handler list at that moment, and removing the handler afterwards could
// then deadlock. Neither is cheap and sound, so RunGuarded runs the work
// unguarded here.

#include "Backend.h"

#include <cstddef>

namespace os {

bool RunGuarded(const GuardedRange* /*ranges*/, std::size_t count, GuardedWork work, void* context,
                std::size_t* faulted) {
    // Unguarded: see the top of this file.
    *faulted = count;
    work(context);
    return true;
}

}  // namespace os
