#pragma once
// clang's thread-safety attributes, by which the compiler checks the POSIX
// backend's lock rules (Registry.h) when it builds with -Wthread-safety.
// Other compilers see nothing: every macro is empty for them.

#if defined(__clang__)
#define QUORVEX_THREAD_ATTRIBUTE(x) __attribute__((x))
#else
#define QUORVEX_THREAD_ATTRIBUTE(x)
#endif

// A type whose objects are locks.
#define QUORVEX_CAPABILITY(name) QUORVEX_THREAD_ATTRIBUTE(capability(name))
// A type whose objects hold a lock for their lifetime.
#define QUORVEX_SCOPED_CAPABILITY QUORVEX_THREAD_ATTRIBUTE(scoped_lockable)
// A field that only a holder of the lock may read or write.
#define QUORVEX_GUARDED_BY(lock) QUORVEX_THREAD_ATTRIBUTE(guarded_by(lock))
// A function that must be called with the lock held, and returns with it held.
#define QUORVEX_REQUIRES(...) QUORVEX_THREAD_ATTRIBUTE(requires_capability(__VA_ARGS__))
// A function that takes the lock itself, so must not be called with it held.
#define QUORVEX_EXCLUDES(...) QUORVEX_THREAD_ATTRIBUTE(locks_excluded(__VA_ARGS__))
// A function that takes the lock and returns holding it.
#define QUORVEX_ACQUIRE(...) QUORVEX_THREAD_ATTRIBUTE(acquire_capability(__VA_ARGS__))
// A function that lets go of a lock held when it is called.
#define QUORVEX_RELEASE(...) QUORVEX_THREAD_ATTRIBUTE(release_capability(__VA_ARGS__))
// A function the analysis does not look into (the lock's own workings).
#define QUORVEX_NO_THREAD_SAFETY_ANALYSIS QUORVEX_THREAD_ATTRIBUTE(no_thread_safety_analysis)
