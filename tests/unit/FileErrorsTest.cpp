#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <string>
#include <vector>

#ifndef _WIN32
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "TempDir.h"
#include "WriteSignals.h"
#endif

#include "FileErrors.h"
#include "OsFile.h"
#include "cFile.h"
#include "cFileException.h"

namespace {

// The system's own description of a code, as the error text must carry it.
std::string SystemText(std::uint32_t code) {
    std::string text;
    return os::DescribeError(code, text) ? text : "<No description>";
}

TEST(BuildErrorText, LayoutWithAndWithoutName) {
    struct Case {
        const char* name;
        std::uint32_t code;
        std::string head;
    };
    const Case cases[] = {
        {nullptr, 5, " <No file name> : 0x00000005\n "},
        {"", 2, "\"\"\n 0x00000002\n "},
        {"/data/dump.bin", 0, "\"/data/dump.bin\"\n 0x00000000\n "},
        {"x", 0xDEADBEEF, "\"x\"\n 0xDEADBEEF\n "},
        {"y", 0x8000000A, "\"y\"\n 0x8000000A\n "},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(BuildErrorText(c.name, c.code), c.head + SystemText(c.code))
            << (c.name ? c.name : "(none)") << " " << c.code;
    }
}

TEST(BuildErrorText, KnownCodeCarriesTheSystemsTextUnchanged) {
    std::string description;
    ASSERT_TRUE(os::DescribeError(2, description));  // "file not found" on every system
    EXPECT_FALSE(description.empty());
    const std::string text = BuildErrorText("f", 2);
    EXPECT_EQ(text.substr(text.size() - description.size()), description);
}

TEST(BuildErrorText, UnknownCodeSaysNoDescription) {
    const std::uint32_t unknown = 0x2000ABCD;  // no system has a text for this one
    std::string description;
    EXPECT_FALSE(os::DescribeError(unknown, description));
    EXPECT_EQ(BuildErrorText("f", unknown), "\"f\"\n 0x2000ABCD\n <No description>");
    EXPECT_EQ(BuildErrorText(nullptr, unknown), " <No file name> : 0x2000ABCD\n <No description>");
}

#ifndef _WIN32
// On POSIX a description is the C library's own text, whichever C library
// the program is built on (glibc, musl, macOS's), and a code the library has
// no text for has no description, however the library words its stand-in
// ("Unknown error N", "No error information", "Unknown error: N").
TEST(DescribeError, KnownCodesCarryTheCLibrarysOwnText) {
    const int codes[] = {EPERM,  ENOENT, EACCES, EBUSY, EEXIST,    EISDIR,      EINVAL,
                         ENOSPC, ESPIPE, EFBIG,  ELOOP, EOVERFLOW, ENAMETOOLONG};
    for (const int code : codes) {
        std::string description;
        ASSERT_TRUE(os::DescribeError(static_cast<std::uint32_t>(code), description)) << code;
        EXPECT_EQ(description, std::strerror(code)) << code;
    }
}

TEST(DescribeError, CodesNoCLibraryKnowsHaveNone) {
    const std::uint32_t codes[] = {4095,       65535,      123456,     0x2000ABCD,
                                   0x7FFFFFFE, 0x7FFFFFFF, 0x80000000, 0xFFFFFFFF};
    for (const std::uint32_t code : codes) {
        std::string description = "untouched";
        EXPECT_FALSE(os::DescribeError(code, description)) << code << ": " << description;
        EXPECT_EQ(description, "untouched") << code;
        // "\"f\"\n 0x........\n " is 17 characters.
        EXPECT_EQ(BuildErrorText("f", code).substr(17), "<No description>") << code;
    }
}
#endif

TEST(DescribeError, IsTheLastPieceOfTheErrorText) {
    const std::uint32_t unknown = 0x2000ABCD;  // no system has a text for this one
    EXPECT_EQ(DescribeError(unknown), "<No description>");
    for (const std::uint32_t code : {2u, 5u, unknown}) {
        const std::string text = BuildErrorText("f", code);
        const std::string description = DescribeError(code);
        ASSERT_GE(text.size(), description.size()) << code;
        EXPECT_EQ(text.substr(text.size() - description.size()), description) << code;
        EXPECT_EQ(description, SystemText(code)) << code;
    }
}

TEST(DescribeLastError, DescribesTheThreadsLastErrorCode) {
    for (const std::uint32_t code : {2u, 5u, 0x2000ABCDu}) {
        os::SetLastError(code);
        EXPECT_EQ(DescribeLastError(), DescribeError(code)) << code;
        EXPECT_EQ(os::LastError(), code) << "describing changed the last error";
    }
}

// A frame with something to destroy on the way out, as the callers of the
// file library have.
std::uint32_t ReadThroughAFrameThatUnwinds(cFile& file) {
    const std::vector<std::string> held(3, std::string(100, 'x'));
    char byte = 0;
    return file.Read(&byte, 1) + static_cast<std::uint32_t>(held.size());
}

TEST(DescribeLastError, InTheHandlerIsTheRaisedFailuresDescription) {
    // A read on a closed file fails (EBADF; ERROR_INVALID_HANDLE on Windows)
    // and raises. The handler finds the same code as the last error, so
    // its description is the last piece of the raised text.
    cFile closed;
    try {
        ReadThroughAFrameThatUnwinds(closed);
        FAIL() << "no exception";
    } catch (const cFileException& failure) {
        const std::uint32_t code = os::LastError();
        const std::string description = DescribeLastError();
        const std::string text = failure.what();
        EXPECT_EQ(text, BuildErrorText("", code));
        EXPECT_NE(code, 0u);
        EXPECT_EQ(text.substr(text.size() - description.size()), description);
    }
}

TEST(ThrowFileText, HeadAndTextOnly) {
    try {
        ThrowFileText("/out/cave.bmp", "Disk full");
        FAIL() << "did not throw";
    } catch (const cFileException& e) {
        EXPECT_STREQ(e.what(), "\"/out/cave.bmp\"\n Disk full");
    }
    try {
        ThrowFileText("", "Disk full");
        FAIL() << "did not throw";
    } catch (const std::exception& e) {  // also catchable as the standard base
        EXPECT_STREQ(e.what(), "\"\"\n Disk full");
    }
}

// The description goes into the text exactly as the system words it: on
// Windows FormatMessageA's text keeps its closing CR LF (Windows' words or
// Wine's), on POSIX the C library's has no line break to keep (glibc, musl
// and macOS agree on these two).
TEST(BuildErrorText, TheSystemsTextWithItsOwnLineEnd) {
    const struct {
        std::uint32_t code;
        std::vector<std::string> texts;  // what the systems say, any one
    } cases[] = {
#ifdef _WIN32
        {2,
         {"\"f\"\n 0x00000002\n The system cannot find the file specified.\r\n",
          "\"f\"\n 0x00000002\n File not found.\r\n"}},
        {112,
         {"\"f\"\n 0x00000070\n There is not enough space on the disk.\r\n",
          "\"f\"\n 0x00000070\n Disk full.\r\n"}},
#else
        {ENOENT, {"\"f\"\n 0x00000002\n No such file or directory"}},
        {ENOSPC, {"\"f\"\n 0x0000001C\n No space left on device"}},
#endif
    };
    for (const auto& c : cases) {
        const std::string text = BuildErrorText("f", c.code);
        EXPECT_NE(std::find(c.texts.begin(), c.texts.end(), text), c.texts.end())
            << c.code << ": " << testing::PrintToString(text);
    }
}

#ifndef _WIN32
// A write that stores only part of its bytes (here under a file-size limit
// of 100 bytes, its signal ignored as the programs ignore it) raises the
// library's own text naming the file, and what fitted stays in the file.
// Run in a child, whose limit is its own.
TEST(ThrowFileText, AShortWriteRaisesDiskFull) {
    TempDir dir;
    const std::string path = dir.File("cave.bmp");
    const pid_t child = fork();
    if (child == 0) {
        IgnoreWriteSignals();
        const rlimit limit{100, 100};
        if (setrlimit(RLIMIT_FSIZE, &limit) != 0) {
            _exit(2);
        }
        int verdict = 3;
        try {
            cFile file(path.c_str(),
                       cFile::openReadWrite | cFile::openShareNone | cFile::openCreate);
            const std::string expected = "\"" + file.GetFullPath() + "\"\n Disk full";
            const std::vector<char> bytes(300, 'x');
            try {
                file.Write(bytes.data(), static_cast<std::uint32_t>(bytes.size()));
                verdict = 4;  // no exception
            } catch (const cFileException& failure) {
                verdict = expected == failure.what() ? 0 : 5;
            }
        } catch (...) {
            verdict = 6;
        }
        struct stat info {};
        if (verdict == 0 && (stat(path.c_str(), &info) != 0 || info.st_size != 100)) {
            verdict = 7;
        }
        _exit(verdict);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status)) << "the child ended by signal " << WTERMSIG(status);
    // 4: no exception; 5: another text; 7: the stored part is not there.
    EXPECT_EQ(WEXITSTATUS(status), 0);
}
#endif

TEST(cFileException, CopiesCarryTheirOwnText) {
    std::string original = "\"a\"\n 0x00000002\n gone";
    cFileException thrown(original);
    original.assign("changed");
    const cFileException copy = thrown;  // NOLINT(performance-unnecessary-copy-initialization)
    EXPECT_STREQ(copy.what(), "\"a\"\n 0x00000002\n gone");
    EXPECT_STREQ(thrown.what(), copy.what());
    EXPECT_NE(thrown.what(), copy.what());  // a private copy, not a shared buffer
}

}  // namespace
