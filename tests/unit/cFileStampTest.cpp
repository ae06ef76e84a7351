/*
 * Checks cFileStamp, a mark taken from an open cFile, against real files in a temporary folder.
 * The tests open a file, take a stamp, act on the file by path while the handle stays open, then
 * compare with a second stamp or ask whether a path still leads to that file. The action must fall
 * between the open and the later stamp, since both stamps come from the same handle. Tables of
 * cases reuse the same names, so every round first rebuilds its files.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "TempDir.h"
#include "cFile.h"
#include "cFileException.h"
#include "cFileStamp.h"

namespace fs = std::filesystem;

namespace {

constexpr std::uint32_t kSharedRead = 0x2040;  // read, share read and write, open existing

// Times far in the past, so that any write moves them, even on a file system
// whose clock is coarse.
void SetTimesBack(const std::string& name) {
    fs::last_write_time(name, fs::file_time_type::clock::now() - std::chrono::hours(24 * 365));
}

// The fixture's file is 10000 bytes of value 7, dated 365 days back. Tests with a table of cases
// call SetUp again before each case, so it has to work repeatedly and not just once per test.
class FileStampTest : public ::testing::Test {
protected:
    TempDir dir;
    // Initialised from dir, so it must stay declared after it.
    std::string name = dir.File("dump.bin");

    void SetUp() override {
        WriteBytes(name, std::vector<std::uint8_t>(10000, 7));
        SetTimesBack(name);
    }
};

// Only the bytes count: reading, a new mode, a new link, a new name or
// another file renamed over the old name leave the open file's contents
// marks as they were.
TEST_F(FileStampTest, WhatChangesNoByteKeepsTheContentsMarks) {
    const struct {
        const char* what;
        std::function<void(const std::string&)> act;
    } cases[] = {
        {"read", [](const std::string& p) { std::ifstream(p, std::ios::binary).get(); }},
        {"chmod",
         [](const std::string& p) {
             // The file is already open when its mode becomes read-only, so the handle keeps its
             // access.
             fs::permissions(p, fs::perms::owner_read, fs::perm_options::replace);
         }},
#ifndef _WIN32
        {"hard link", [](const std::string& p) { fs::create_hard_link(p, p + ".link"); }},
        {"renamed", [](const std::string& p) { fs::rename(p, p + ".old"); }},
        {"another file renamed over its name",
         [](const std::string& p) {
             WriteBytes(p + ".new", std::vector<std::uint8_t>(10, 1));
             // From here the name leads to a 10-byte file, while the open handle still refers to
             // the 10000-byte one. A stamp that looked the file up by name would differ.
             fs::rename(p + ".new", p);
         }},
#endif
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Removing a name that does not exist is no error, so the first round passes here too. A
        // leftover link would make create_hard_link throw.
        fs::remove(name + ".link");
        fs::remove(name + ".old");
        SetUp();
        cFile file(name.c_str(), kSharedRead);
        const cFileStamp first(file);
        EXPECT_EQ(first.GetSize(), 10000u);
        c.act(name);
        EXPECT_TRUE(cFileStamp(file).SameContents(first));
        file.Close();
        // After the "renamed" case nothing has this name and setting permissions would throw.
        // Otherwise the mode is restored, because the "chmod" case leaves the file read-only and
        // the next SetUp must write it.
        if (fs::exists(name)) {
            fs::permissions(name, fs::perms::owner_all, fs::perm_options::replace);
        }
    }
}

TEST_F(FileStampTest, AnyWriteByAnotherOpenChangesTheStamp) {
    const auto inPlace = [](const std::string& path, const char* bytes, std::size_t count) {
        // Opening with both in and out keeps the existing bytes; out alone would truncate. Writing
        // 2 bytes at offset 0 therefore leaves the length at 10000. The stream is closed when the
        // lambda returns, so the bytes are written before the next stamp.
        std::fstream f(path, std::ios::binary | std::ios::in | std::ios::out);
        f.write(bytes, static_cast<std::streamsize>(count));
    };
    const struct {
        const char* what;
        std::function<void(const std::string&)> change;
        std::uint64_t size;
    } cases[] = {
        {"extended", [](const std::string& p) { fs::resize_file(p, 10001); }, 10001},
        {"cut short", [](const std::string& p) { fs::resize_file(p, 4096); }, 4096},
        {"other bytes, same length", [&](const std::string& p) { inPlace(p, "\x01\x02", 2); },
         10000},
        {"its own bytes written back", [&](const std::string& p) { inPlace(p, "\x07\x07", 2); },
         10000},
    };
    for (const auto& c : cases) {
        SetUp();
        cFile file(name.c_str(), kSharedRead);
        const cFileStamp before(file);
        c.change(name);
        const cFileStamp after(file);
        // The last case writes 7s over 7s, so comparing bytes would find no difference; the stamp
        // must still change, which is why SetUp puts the write time far back.
        EXPECT_FALSE(after.SameContents(before)) << c.what;
        EXPECT_EQ(after.GetSize(), c.size) << c.what;
    }
}

TEST_F(FileStampTest, TwoFilesAlikeInSizeAndTimesDiffer) {
    const std::string twin = dir.File("twin.bin");
    fs::copy_file(name, twin);
    // The copy gets its own write time, so it is set equal here to leave identity as the
    // difference under test.
    fs::last_write_time(twin, fs::last_write_time(name));
    cFile one(name.c_str(), kSharedRead);
    cFile other(twin.c_str(), kSharedRead);
    const cFileStamp a(one);
    const cFileStamp b(other);
    EXPECT_EQ(a.GetSize(), b.GetSize());
    EXPECT_FALSE(a.SameContents(b));  // another file: its identity differs
}

#ifndef _WIN32
// A file's path names it while it has that name and at least one link:
// removed, replaced, or its folder renamed, it is no longer found there.
TEST_F(FileStampTest, APathNamesTheOpenFileOnlyWhileItLeadsThere) {
    const std::string folder = dir.File("folder");
    const std::string inside = folder + "/pic.bmp";
    const struct {
        const char* what;
        std::function<void()> act;
        bool named;
    } cases[] = {
        {"left alone", [] {}, true},
        {"a new mode", [&] { fs::permissions(inside, fs::perms::owner_read); }, true},
        {"a second link", [&] { fs::create_hard_link(inside, dir.File("second")); }, true},
        {"removed", [&] { fs::remove(inside); }, false},
        {"removed, a link kept elsewhere",
         [&] {
             fs::create_hard_link(inside, dir.File("kept"));
             fs::remove(inside);
         },
         false},
        {"another file under its name",
         [&] {
             WriteBytes(inside + ".new", {1});
             fs::rename(inside + ".new", inside);
         },
         false},
        {"its folder renamed", [&] { fs::rename(folder, dir.File("moved")); }, false},
        {"its folder renamed and another made",
         [&] {
             fs::rename(folder, dir.File("moved"));
             fs::create_directory(folder);
             WriteBytes(inside, {1});
         },
         false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Leftovers would break later cases: a folder cannot be renamed onto a non-empty "moved",
        // nor a link made over an existing "second" or "kept".
        for (const char* stale : {"folder", "moved", "second", "kept"}) {
            fs::remove_all(dir.File(stale));
        }
        fs::create_directory(folder);
        WriteBytes(inside, {1, 2, 3});
        cFile file(inside.c_str(), 0x1042);  // read and write, shared, create always
        c.act();
        EXPECT_EQ(cFileStamp(file).IsNamedBy(inside.c_str()), c.named);
        // The path kept since the open is asked about as well; it does not follow a rename, so it
        // must give the same answer as the name used to open.
        EXPECT_EQ(cFileStamp(file).IsNamedBy(file.GetFullPath().c_str()), c.named);
    }
}

// A symbolic link to the file names it too, as an open of it would.
TEST_F(FileStampTest, ALinkToTheFileNamesIt) {
    fs::create_symlink(name, dir.File("link"));
    cFile file(name.c_str(), kSharedRead);
    EXPECT_TRUE(cFileStamp(file).IsNamedBy(dir.File("link").c_str()));
    // A name that leads to no file gives false rather than an exception.
    EXPECT_FALSE(cFileStamp(file).IsNamedBy(dir.File("nothing").c_str()));
}
#endif

TEST_F(FileStampTest, AFileThatIsNotOpenRaises) {
    cFile file(name.c_str(), kSharedRead);
    file.Close();
    // The braces matter: as a statement, cFileStamp(file) would declare a new variable called file
    // instead of building a stamp from the closed one.
    EXPECT_THROW(cFileStamp{file}, cFileException);
}

}  // namespace
