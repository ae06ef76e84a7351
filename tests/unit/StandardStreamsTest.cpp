// Which standard streams write to a file: by the file's identity, through an
// open file and through a name, with the streams redirected in this process
// for the length of one case.

#include <gtest/gtest.h>

#ifdef _WIN32
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>
#else
#include <fcntl.h>
#include <unistd.h>
#endif

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <iostream>
#include <string>

#include "StandardStreams.h"
#include "TempDir.h"
#include "cFile.h"
#include "cFileException.h"

namespace {

// Read, share reading and writing, open existing: the streams write to the
// same file meanwhile, which Windows's share modes would refuse otherwise.
constexpr std::uint32_t kSharedFlags = 0x0040;
constexpr std::uint32_t kBothStreams = kStandardOutput | kStandardError;

// Points one or both standard streams at a file, a pipe, or nothing, and puts
// them back when destroyed (or at Restore). Nothing may be printed meanwhile:
// a case collects its results, restores, then checks them.
class Redirect {
public:
    enum class Target { File, Pipe, Closed };

    Redirect(std::uint32_t streams, Target target, const std::string& path = "") {
        std::cout.flush();
        std::fflush(stdout);
        std::fflush(stderr);
#ifdef _WIN32
        saved_[0] = ::GetStdHandle(STD_OUTPUT_HANDLE);
        saved_[1] = ::GetStdHandle(STD_ERROR_HANDLE);
        HANDLE to = INVALID_HANDLE_VALUE;
        if (target == Target::File) {
            to = ::CreateFileA(path.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                               nullptr, OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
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
    }

    ~Redirect() { Restore(); }
    Redirect(const Redirect&) = delete;
    Redirect& operator=(const Redirect&) = delete;

    void Restore() {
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
    }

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

class StandardStreamsTest : public ::testing::Test {
protected:
    void SetUp() override {
        target = dir.File("target.bin");
        other = dir.File("other.bin");
        WriteBytes(target, {1, 2, 3});
        WriteBytes(other, {4, 5, 6});
    }
    TempDir dir;
    std::string target;
    std::string other;
};

// What the calls answer for the target, for another file and for a name that
// leads nowhere, while `streams` write to the target.
struct Seen {
    std::uint32_t ofTarget;
    std::uint32_t ofOther;
    std::uint32_t namedTarget;
    std::uint32_t namedOther;
    std::uint32_t namedMissing;
    bool regularOutput;
};

TEST_F(StandardStreamsTest, TellsEachStreamThatWritesToTheFile) {
    const struct {
        const char* label;
        std::uint32_t streams;
    } cases[] = {
        {"standard output", kStandardOutput},
        {"standard error", kStandardError},
        {"both", kBothStreams},
    };
    for (const auto& row : cases) {
        SCOPED_TRACE(row.label);
        cFile opened(target.c_str(), kSharedFlags);
        cFile unrelated(other.c_str(), kSharedFlags);
        Seen seen{};
        {
            Redirect redirect(row.streams, Redirect::Target::File, target);
            seen.ofTarget = StandardStreamsOf(opened);
            seen.ofOther = StandardStreamsOf(unrelated);
            seen.namedTarget = StandardStreamsNamed(target.c_str());
            seen.namedOther = StandardStreamsNamed(other.c_str());
            seen.namedMissing = StandardStreamsNamed(dir.File("missing.bin").c_str());
            seen.regularOutput = StandardOutputIsRegularFile();
        }
        EXPECT_EQ(row.streams, seen.ofTarget);
        EXPECT_EQ(0u, seen.ofOther);
        EXPECT_EQ(row.streams, seen.namedTarget);
        EXPECT_EQ(0u, seen.namedOther);
        EXPECT_EQ(0u, seen.namedMissing);
        EXPECT_EQ((row.streams & kStandardOutput) != 0, seen.regularOutput);
    }
}

TEST_F(StandardStreamsTest, GoesByTheFileNotTheName) {
    // Another name for the target: "sub/../target.bin" everywhere, and a
    // symbolic link where the system has them.
    std::filesystem::create_directory(dir.Path() / "sub");
    const std::string roundabout = dir.File("sub/../target.bin");
    std::string link;
#ifndef _WIN32
    link = dir.File("link.bin");
    std::filesystem::create_symlink(target, link);
#endif
    cFile opened(roundabout.c_str(), kSharedFlags);
    std::uint32_t ofOpened = 0;
    std::uint32_t named = 0;
    std::uint32_t linked = 0;
    {
        Redirect redirect(kStandardOutput, Redirect::Target::File, target);
        ofOpened = StandardStreamsOf(opened);
        named = StandardStreamsNamed(roundabout.c_str());
        if (!link.empty()) {
            linked = StandardStreamsNamed(link.c_str());
        }
    }
    EXPECT_EQ(kStandardOutput, ofOpened);
    EXPECT_EQ(kStandardOutput, named);
    if (!link.empty()) {
        EXPECT_EQ(kStandardOutput, linked);
    }
}

TEST_F(StandardStreamsTest, StreamsThatAreNoFileWriteToNone) {
    const struct {
        const char* label;
        Redirect::Target target;
    } cases[] = {
        {"a pipe", Redirect::Target::Pipe},
        {"closed", Redirect::Target::Closed},
    };
    for (const auto& row : cases) {
        SCOPED_TRACE(row.label);
        cFile opened(target.c_str(), kSharedFlags);
        std::uint32_t ofTarget = 1234;
        std::uint32_t namedTarget = 1234;
        bool regularOutput = true;
        {
            Redirect redirect(kBothStreams, row.target);
            ofTarget = StandardStreamsOf(opened);
            namedTarget = StandardStreamsNamed(target.c_str());
            regularOutput = StandardOutputIsRegularFile();
        }
        EXPECT_EQ(0u, ofTarget);
        EXPECT_EQ(0u, namedTarget);
        EXPECT_FALSE(regularOutput);
    }
}

TEST_F(StandardStreamsTest, NamesLeadingNowhereWriteToNone) {
    EXPECT_EQ(0u, StandardStreamsNamed(nullptr));
    EXPECT_EQ(0u, StandardStreamsNamed(""));
    EXPECT_EQ(0u, StandardStreamsNamed(dir.File("no/such/dir/file.bin").c_str()));
}

TEST_F(StandardStreamsTest, AFileThatCannotBeExaminedRaisesNamingItsPath) {
    // A closed object holds no file and, after the close, no path: the text
    // then names the empty path.
    cFile closed(target.c_str(), kSharedFlags);
    closed.Close();
    try {
        StandardStreamsOf(closed);
        FAIL() << "no exception";
    } catch (const cFileException& error) {
        EXPECT_EQ(0, std::string(error.what()).rfind("\"\"\n 0x", 0)) << error.what();
    }
}

}  // namespace
