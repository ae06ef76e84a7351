// The POSIX backend's fault guard.
//
// Our share markers are advisory: a program that knows nothing of them (an
// emulator saving its snapshot again, an editor, cp) can still shrink,
// rewrite or truncate a file while a run has it mapped. The cave job notices
// that by a stamp of the file taken twice (Stamps.cpp) and the length a view
// really holds (Mappings.cpp), and by the guard here, which turns the SIGBUS
// of a page that is no longer backed by the file into a result.
//
// The guard's rules, all of them for the signal handler's sake:
// - Each guarded work takes SIGBUS and SIGSEGV with one call per signal,
//   which also tells what they had before; the handlers then stay, so a run
//   that guards three works pays for no more than that. Whatever the signals
//   had before is kept (a program's own handler installed since included)
//   and given every fault that is not the guard's.
// - The handler touches only static state through volatile sig_atomic_t
//   flags and calls only async-signal-safe functions (sigaction, raise) or
//   siglongjmp, which leaves a synchronous fault's handler for the point
//   where sigsetjmp saved the state. The handler runs with no signal blocked
//   (SA_NODEFER, an empty mask), so the jump has no mask to put back and
//   sigsetjmp saves none. It touches nothing of the registry and takes no
//   lock.
// - The jump lands in RunToEnd, whose frame and the work's frames hold
//   nothing with a destructor: the work is a plain noexcept function.
// - A signal that is not a fault on a guarded range (a fault elsewhere, or a
//   SIGBUS or SIGSEGV sent by kill) gets the disposition it had before: the
//   handler puts that back and returns, and the faulting instruction runs
//   again and faults again under it; a sent signal is sent again. The next
//   guarded work takes the signal anew.

#include <setjmp.h>
#include <signal.h>

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstddef>
#include <cstdint>

#include "Backend.h"
#include "OsFile.h"

namespace os {

using namespace posix;

namespace {

// The one guard that can be armed at a time. Static: the handler reads it.
struct Guard {
    sigjmp_buf resume;
    const GuardedRange* ranges;
    std::size_t count;
    struct sigaction previousBus;
    struct sigaction previousSegv;
};
Guard theGuard;
std::atomic<bool> guardTaken{false};        // claims theGuard for one RunGuarded
volatile std::sig_atomic_t armed = 0;       // 1 while a fault may jump back
volatile std::sig_atomic_t faultedAt = -1;  // the range that faulted, or -1

// The index of the guarded range holding address, or -1.
long RangeHolding(std::uintptr_t address) {
    for (std::size_t i = 0; i < theGuard.count; ++i) {
        const auto start = reinterpret_cast<std::uintptr_t>(theGuard.ranges[i].base);
        if (address >= start && address - start < theGuard.ranges[i].size) {
            return static_cast<long>(i);
        }
    }
    return -1;
}

void OnFault(int signal, siginfo_t* info, void* /*context*/) {
    // si_code > 0: raised by the kernel for this thread's own access.
    if (armed != 0 && info != nullptr && info->si_code > 0) {
        const long range = RangeHolding(reinterpret_cast<std::uintptr_t>(info->si_addr));
        if (range >= 0) {
            faultedAt = static_cast<std::sig_atomic_t>(range);
            armed = 0;
            siglongjmp(theGuard.resume, 1);
        }
    }
    sigaction(signal, signal == SIGBUS ? &theGuard.previousBus : &theGuard.previousSegv, nullptr);
    if (info == nullptr || info->si_code <= 0) {
        raise(signal);  // delivered under the old disposition once this returns
    }
}

// Runs the work to its end (true) or until a fault on a guarded range jumps
// back here (false). Nothing in this frame lives across the jump.
bool RunToEnd(GuardedWork work, void* context) {
    if (sigsetjmp(theGuard.resume, 0) != 0) {
        return false;
    }
    armed = 1;
    std::atomic_signal_fence(std::memory_order_seq_cst);
    work(context);
    std::atomic_signal_fence(std::memory_order_seq_cst);
    armed = 0;
    return true;
}

// Makes OnFault the handler of signal; what the signal had before is kept in
// previous unless it was OnFault itself, taken by an earlier guard.
bool TakeSignal(int signal, const struct sigaction& action, struct sigaction& previous) {
    struct sigaction before {};
    if (sigaction(signal, &action, &before) != 0) {
        return false;
    }
    if ((before.sa_flags & SA_SIGINFO) == 0 || before.sa_sigaction != OnFault) {
        previous = before;
    }
    return true;
}

}  // namespace

bool RunGuarded(const GuardedRange* ranges, std::size_t count, GuardedWork work, void* context,
                std::size_t* faulted) {
    *faulted = count;
    if (guardTaken.exchange(true)) {
        return Fail(EBUSY);
    }
    theGuard.ranges = ranges;
    theGuard.count = count;
    faultedAt = -1;

    struct sigaction action {};
    action.sa_sigaction = OnFault;
    action.sa_flags = SA_SIGINFO | SA_NODEFER;
    sigemptyset(&action.sa_mask);
    if (!TakeSignal(SIGBUS, action, theGuard.previousBus) ||
        !TakeSignal(SIGSEGV, action, theGuard.previousSegv)) {
        guardTaken = false;
        return false;
    }
    AtSeam(SeamPoint::GuardArmed);

    if (!RunToEnd(work, context)) {
        *faulted = static_cast<std::size_t>(faultedAt);
    }
    theGuard.ranges = nullptr;
    theGuard.count = 0;
    guardTaken = false;
    return true;
}

}  // namespace os
