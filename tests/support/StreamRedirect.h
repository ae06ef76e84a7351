#pragma once
// Points this process's standard output or standard error, or both, at a
// file, a pipe or nothing for the length of a test case, and puts them back
// afterwards (Windows: the standard handles; POSIX: descriptors 1 and 2).

#include <cstdint>
#include <string>

#include "StandardStreamBits.h"

#ifdef _WIN32
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>
#endif

// Nothing may be printed while a redirection stands: a case collects its
// results, restores, then checks them.
// The streams are given as the bits of StandardStreamBits.h.
class StreamRedirect {
public:
    enum class Target { File, Pipe, Closed };

    // The file is opened for writing, sharing reading and writing, created
    // when missing and never truncated.
    StreamRedirect(std::uint32_t streams, Target target, const std::string& path = "");
    ~StreamRedirect();
    StreamRedirect(const StreamRedirect&) = delete;
    StreamRedirect& operator=(const StreamRedirect&) = delete;

    void Restore();

private:
    bool restored_ = false;
#ifdef _WIN32
    HANDLE saved_[2];
    HANDLE opened_[2] = {INVALID_HANDLE_VALUE, INVALID_HANDLE_VALUE};
#else
    int saved_[2];
    int opened_[2] = {-1, -1};
#endif
};
