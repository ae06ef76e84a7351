/*
 * Swaps the process-wide standard output and error for a target in the constructor and swaps them
 * back in Restore, which the destructor also calls. The old streams wait in saved_ and the
 * target's own handles in opened_ until then. Both ends of the swap call ForgetStandardStreams, so
 * no stale view of the streams survives it.
 */
#include "StreamRedirect.h"

#ifndef _WIN32
#include <fcntl.h>
#include <unistd.h>
#endif

#include <cstdio>
#include <iostream>

#include "StandardStreams.h"

StreamRedirect::StreamRedirect(std::uint32_t streams, Target target, const std::string& path) {
    // Text still buffered from before the swap would otherwise come out in the target.
    std::cout.flush();
    std::fflush(stdout);
    std::fflush(stderr);
#ifdef _WIN32
    saved_[0] = ::GetStdHandle(STD_OUTPUT_HANDLE);
    saved_[1] = ::GetStdHandle(STD_ERROR_HANDLE);
    HANDLE to = INVALID_HANDLE_VALUE;
    if (target == Target::File) {
        to = ::CreateFileA(path.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                           OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
        opened_[0] = to;
    } else if (target == Target::Pipe) {
        ::CreatePipe(&opened_[1], &opened_[0], nullptr, 0);
        to = opened_[0];
    }
    if (streams & kStandardOutput) {
        ::SetStdHandle(STD_OUTPUT_HANDLE, to);
    }
    if (streams & kStandardError) {
        ::SetStdHandle(STD_ERROR_HANDLE, to);
    }
#else
    saved_[0] = dup(STDOUT_FILENO);
    saved_[1] = dup(STDERR_FILENO);
    int to = -1;
    if (target == Target::File) {
        to = open(path.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
        opened_[0] = to;
    } else if (target == Target::Pipe) {
        // The read end, opened_[0], stays open until Restore though nothing here reads it: without
        // a reader, writes would fail with EPIPE or raise SIGPIPE.
        if (pipe(opened_) == 0) {
            to = opened_[1];
        }
    }
    const int fds[] = {STDOUT_FILENO, STDERR_FILENO};
    const std::uint32_t bits[] = {kStandardOutput, kStandardError};
    for (int i = 0; i < 2; ++i) {
        if ((streams & bits[i]) != 0) {
            if (to >= 0) {
                dup2(to, fds[i]);
            } else {
                close(fds[i]);
            }
        }
    }
#endif
    // The file library keeps what it saw of the streams: it must look again.
    ForgetStandardStreams();
}

StreamRedirect::~StreamRedirect() { Restore(); }

void StreamRedirect::Restore() {
    // A second pass, as from the destructor after an explicit call, would close descriptor numbers
    // that may belong to other files by then.
    if (restored_) {
        return;
    }
    restored_ = true;
#ifdef _WIN32
    ::SetStdHandle(STD_OUTPUT_HANDLE, saved_[0]);
    ::SetStdHandle(STD_ERROR_HANDLE, saved_[1]);
    for (HANDLE handle : opened_) {
        if (handle != INVALID_HANDLE_VALUE && handle != nullptr) {
            ::CloseHandle(handle);
        }
    }
#else
    // Flushed before the descriptors go back, so that text buffered during the redirection doesn't
    // reach the real streams.
    std::fflush(stdout);
    std::fflush(stderr);
    dup2(saved_[0], STDOUT_FILENO);
    dup2(saved_[1], STDERR_FILENO);
    close(saved_[0]);
    close(saved_[1]);
    for (int fd : opened_) {
        if (fd >= 0) {
            close(fd);
        }
    }
#endif
    ForgetStandardStreams();
}
