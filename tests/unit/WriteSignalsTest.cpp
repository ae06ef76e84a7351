// The one set-up of the signals of failed writes: once made, a write that
// POSIX would answer with a signal that ends the process fails instead. Each
// case runs in a child process, whose signal dispositions are its own.

#include <gtest/gtest.h>

#ifndef _WIN32
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <string>

#include "TempDir.h"
#include "WriteSignals.h"

namespace {

// How a child that makes one failing write ends: by the signal's number, or
// by the error code of the write as its exit status.
struct Ending {
    int signal;  // 0: it exited
    int status;
};

template <class Write>
Ending InAChild(bool ignore, Write write) {
    const pid_t child = fork();
    if (child == 0) {
        // The test program may have inherited the signals ignored: start
        // from their defaults, as a shell leaves them.
        std::signal(SIGPIPE, SIG_DFL);
        std::signal(SIGXFSZ, SIG_DFL);
        if (ignore) {
            IgnoreWriteSignals();
        }
        const int error = write();
        _exit(error > 255 ? 255 : error);
    }
    int status = 0;
    waitpid(child, &status, 0);
    if (WIFSIGNALED(status)) {
        return {WTERMSIG(status), 0};
    }
    return {0, WIFEXITED(status) ? WEXITSTATUS(status) : -1};
}

// A write to a pipe whose reader has gone: the error code, or 0.
int WriteToAPipeWithoutReader() {
    int ends[2];
    if (pipe(ends) != 0) {
        return 254;
    }
    close(ends[0]);
    return write(ends[1], "x", 1) < 0 ? errno : 0;
}

// A write beyond a file-size limit of one byte: the error code, or 0.
int WriteBeyondTheSizeLimit(const std::string& path) {
    const rlimit limit{1, 1};
    FILE* file = std::fopen(path.c_str(), "wb");
    if (file == nullptr || setrlimit(RLIMIT_FSIZE, &limit) != 0) {
        return 254;
    }
    return write(fileno(file), "xy", 2) == 1 && write(fileno(file), "z", 1) < 0 ? errno : 0;
}

TEST(IgnoreWriteSignals, AFailedWriteReportsItsErrorInsteadOfEndingTheProcess) {
    TempDir dir;
    const std::string path = dir.File("limited.bin");
    const struct {
        const char* label;
        int signal;
        int error;
        int (*write)(const std::string&);
    } cases[] = {
        {"pipe without a reader", SIGPIPE, EPIPE,
         [](const std::string&) { return WriteToAPipeWithoutReader(); }},
        {"file-size limit", SIGXFSZ, EFBIG, WriteBeyondTheSizeLimit},
    };
    for (const auto& row : cases) {
        SCOPED_TRACE(row.label);
        const auto write = [&row, &path]() { return row.write(path); };
        const Ending plain = InAChild(false, write);
        EXPECT_EQ(plain.signal, row.signal) << "the case does not raise the signal by default";
        const Ending ignored = InAChild(true, write);
        EXPECT_EQ(ignored.signal, 0);
        EXPECT_EQ(ignored.status, row.error);
    }
}

}  // namespace
#endif
