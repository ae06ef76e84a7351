// Which standard streams write to a file: by the file's identity, through an
// open file and through a name, with the streams redirected in this process
// for the length of one case.

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <string>

#include "StandardStreams.h"
#include "StreamRedirect.h"
#include "TempDir.h"
#include "cFile.h"
#include "cFileException.h"

namespace {

// Read, share reading and writing, open existing: the streams write to the
// same file meanwhile, which Windows's share modes would refuse otherwise.
constexpr std::uint32_t kSharedFlags = 0x0040;
constexpr std::uint32_t kBothStreams = kStandardOutput | kStandardError;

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
    std::uint32_t namedStreams;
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
            StreamRedirect redirect(row.streams, StreamRedirect::Target::File, target);
            seen.ofTarget = StandardStreamsOf(opened);
            seen.ofOther = StandardStreamsOf(unrelated);
            seen.namedTarget = StandardStreamsNamed(target.c_str());
            seen.namedOther = StandardStreamsNamed(other.c_str());
            seen.namedMissing = StandardStreamsNamed(dir.File("missing.bin").c_str());
            seen.namedStreams = NamedStandardStreams();
        }
        EXPECT_EQ(row.streams, seen.ofTarget);
        EXPECT_EQ(0u, seen.ofOther);
        EXPECT_EQ(row.streams, seen.namedTarget);
        EXPECT_EQ(0u, seen.namedOther);
        EXPECT_EQ(0u, seen.namedMissing);
        // The other stream is the test runner's, whatever that is.
        EXPECT_EQ(row.streams, seen.namedStreams & row.streams);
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
        StreamRedirect redirect(kStandardOutput, StreamRedirect::Target::File, target);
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
    // A pipe is a file that a name leads to on POSIX (/dev/stdout names
    // it); on Windows it has no file identity. A closed stream is none.
#ifdef _WIN32
    constexpr std::uint32_t kPipeNamed = 0;
#else
    constexpr std::uint32_t kPipeNamed = kBothStreams;
#endif
    const struct {
        const char* label;
        StreamRedirect::Target target;
        std::uint32_t named;
    } cases[] = {
        {"a pipe", StreamRedirect::Target::Pipe, kPipeNamed},
        {"closed", StreamRedirect::Target::Closed, 0},
    };
    for (const auto& row : cases) {
        SCOPED_TRACE(row.label);
        cFile opened(target.c_str(), kSharedFlags);
        std::uint32_t ofTarget = 1234;
        std::uint32_t namedTarget = 1234;
        std::uint32_t namedStreams = 1234;
        {
            StreamRedirect redirect(kBothStreams, row.target);
            ofTarget = StandardStreamsOf(opened);
            namedTarget = StandardStreamsNamed(target.c_str());
            namedStreams = NamedStandardStreams();
        }
        EXPECT_EQ(0u, ofTarget);
        EXPECT_EQ(0u, namedTarget);
        EXPECT_EQ(row.named, namedStreams);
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
