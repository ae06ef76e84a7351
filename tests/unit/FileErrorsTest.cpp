#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <string>
#include <vector>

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
