#pragma once
// The POSIX backend's lock, in the form clang's thread-safety analysis
// understands (ThreadSafety.h), whatever C++ library the build uses: a
// std::mutex carries no such attributes in libstdc++, and in libc++ only on
// request.

#include <mutex>

#include "ThreadSafety.h"

namespace os::posix {

// A mutex that is ready before any code runs (constant initialisation, so
// a static one needs no constructor call and has no order of its own among
// other statics) and is never destroyed, so that calls made while static
// objects are destroyed at exit still find it working.
class QUORVEX_CAPABILITY("mutex") Mutex {
public:
    constexpr Mutex() noexcept : mutex_() {}
    ~Mutex() {}  // the std::mutex inside is left alone on purpose
    Mutex(const Mutex&) = delete;
    Mutex& operator=(const Mutex&) = delete;

    void Lock() QUORVEX_ACQUIRE() QUORVEX_NO_THREAD_SAFETY_ANALYSIS { mutex_.lock(); }
    void Unlock() QUORVEX_RELEASE() QUORVEX_NO_THREAD_SAFETY_ANALYSIS { mutex_.unlock(); }

private:
    union {
        std::mutex mutex_;
    };
};

// Holds a Mutex from its making to its end.
class QUORVEX_SCOPED_CAPABILITY MutexLock {
public:
    explicit MutexLock(Mutex& mutex) QUORVEX_ACQUIRE(mutex) : mutex_(mutex) { mutex_.Lock(); }
    ~MutexLock() QUORVEX_RELEASE() { mutex_.Unlock(); }
    MutexLock(const MutexLock&) = delete;
    MutexLock& operator=(const MutexLock&) = delete;

private:
    Mutex& mutex_;
};

}  // namespace os::posix
