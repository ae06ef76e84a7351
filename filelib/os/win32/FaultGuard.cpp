// The Windows backend's guard around work on mapped views.
//
// A page of a view that cannot be read in or written back raises a
// structured exception at the faulting access: EXCEPTION_IN_PAGE_ERROR
// (0xC0000006) where the network file's server went away, the medium was
// removed or the disk failed; under Wine, whose views are the host's shared
// mappings, the host's SIGBUS of a file cut short by a host program or of a
// full file system arrives as EXCEPTION_ACCESS_VIOLATION. Either names the
// address in ExceptionInformation[1]. Unhandled, it ends the process (Wine:
// "Unhandled page fault").
//
// mingw-w64's g++ has no __try/__except, so the guard is a vectored
// exception handler, first in the chain while the work runs. It must not
// leave the system's exception dispatch by a jump: the dispatcher is in the
// middle of its work then (Windows walks the handler list under its lock,
// Wine holds a reference on the handler's entry), and removing the handler
// afterwards could wait for ever or leak. Instead the handler lets the
// dispatch finish normally: it returns EXCEPTION_CONTINUE_EXECUTION with the
// faulting thread's context changed so that it resumes in Resume(), on the
// same stack below the faulting frame, as if the faulting instruction had
// called it. From there, in ordinary code again, a jump goes back to
// RunGuarded. The jump is __builtin_longjmp, which only restores the frame
// and stack pointers: the C library's longjmp would unwind through the
// frames in between by their unwind tables, and Resume's made-up call has
// none that could be trusted. The work holds nothing that needs destroying
// (GuardMappedAccess.h), so skipping its frames loses nothing.
//
// An exception for any other address, of any other kind, or of another
// thread goes on to the handlers after this one, as if no guard were there.
// One guard runs at a time; a second fails with ERROR_BUSY.

#include "Backend.h"

#include <atomic>
#include <cstddef>
#include <cstdint>

namespace os {

namespace {

// The state of the guard that runs, in static storage: the handler and the
// resumed code read it, and it must still be what RunGuarded left after the
// jump back.
struct Guard {
    const GuardedRange* ranges;
    std::size_t count;
    DWORD thread;
    volatile std::size_t faulted;
    void* resume[5];  // __builtin_setjmp's buffer
};

Guard theGuard;
std::atomic<bool> guardBusy{false};
std::atomic<Guard*> activeGuard{nullptr};

// The index of the range that holds address, or count.
std::size_t RangeOf(const Guard& guard, ULONG_PTR address) {
    for (std::size_t i = 0; i < guard.count; ++i) {
        const auto base = reinterpret_cast<std::uintptr_t>(guard.ranges[i].base);
        if (address >= base && address - base < guard.ranges[i].size) {
            return i;
        }
    }
    return guard.count;
}

// Where a faulting access resumes: back into RunGuarded, past the work.
[[noreturn]] __attribute__((noinline)) void Resume() { __builtin_longjmp(theGuard.resume, 1); }

LONG CALLBACK OnException(EXCEPTION_POINTERS* pointers) {
    Guard* guard = activeGuard.load();
    const EXCEPTION_RECORD* record = pointers->ExceptionRecord;
    if (guard == nullptr || guard->thread != ::GetCurrentThreadId() ||
        (record->ExceptionCode != EXCEPTION_IN_PAGE_ERROR &&
         record->ExceptionCode != EXCEPTION_ACCESS_VIOLATION) ||
        record->NumberParameters < 2) {
        return EXCEPTION_CONTINUE_SEARCH;
    }
    const std::size_t range = RangeOf(*guard, record->ExceptionInformation[1]);
    if (range == guard->count) {
        return EXCEPTION_CONTINUE_SEARCH;
    }
    guard->faulted = range;
    // The stack pointer as a call into Resume leaves it (x64: 8 below a
    // 16-byte boundary; i386: 4 below one), with room kept below the
    // faulting frame for the frame's own use of what lies under it.
    CONTEXT* context = pointers->ContextRecord;
    constexpr std::uintptr_t kRoom = 256;
#if defined(__x86_64__)
    context->Rsp = ((context->Rsp - kRoom) & ~static_cast<DWORD64>(15)) - 8;
    context->Rip = reinterpret_cast<DWORD64>(&Resume);
#elif defined(__i386__)
    context->Esp = ((context->Esp - kRoom) & ~static_cast<DWORD>(15)) - 4;
    context->Eip = reinterpret_cast<DWORD>(&Resume);
#elif defined(__aarch64__)
    context->Sp = (context->Sp - kRoom) & ~static_cast<DWORD64>(15);
    context->Pc = reinterpret_cast<DWORD64>(&Resume);
#else
#error "the fault guard knows no context of this processor"
#endif
    return EXCEPTION_CONTINUE_EXECUTION;
}

}  // namespace

bool RunGuarded(const GuardedRange* ranges, std::size_t count, GuardedWork work, void* context,
                std::size_t* faulted) {
    bool idle = false;
    if (!guardBusy.compare_exchange_strong(idle, true)) {
        ::SetLastError(ERROR_BUSY);
        return false;
    }
    theGuard.ranges = ranges;
    theGuard.count = count;
    theGuard.thread = ::GetCurrentThreadId();
    theGuard.faulted = count;
    // First in the chain, before any handler of the C++ run time.
    void* const handler = ::AddVectoredExceptionHandler(1, OnException);
    if (handler == nullptr) {
        guardBusy.store(false);
        ::SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return false;
    }
    activeGuard.store(&theGuard);
    if (__builtin_setjmp(theGuard.resume) == 0) {
        work(context);
    }
    activeGuard.store(nullptr);
    *faulted = theGuard.faulted;
    // RemoveVectoredExceptionHandler sets no last error of its own.
    const bool removed = ::RemoveVectoredExceptionHandler(handler) != 0;
    guardBusy.store(false);
    if (!removed) {
        ::SetLastError(ERROR_INVALID_PARAMETER);
    }
    return removed;
}

}  // namespace os
