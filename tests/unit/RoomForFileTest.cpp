// The room check before a create-always open: a file that cannot be had at a
// path is refused with the error the system gives for the write that does
// not fit, and a file that fits, counting what an existing file gives back,
// is let through.

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdint>
#include <string>
#include <vector>

#ifdef __linux__
#include <sys/mount.h>
#endif
#ifndef _WIN32
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

#include "FileErrors.h"
#include "OsFile.h"
#include "RoomForFile.h"
#include "TempDir.h"
#include "WriteSignals.h"
#include "cFileException.h"

namespace {

// What EnsureRoomForFile said: "" when it returned, else the raised text.
std::string Verdict(const std::string& path, std::uint64_t size) {
    try {
        EnsureRoomForFile(path.c_str(), size);
        return "";
    } catch (const cFileException& failure) {
        return failure.what();
    }
}

#ifdef _WIN32
constexpr std::uint32_t kDiskFull = 112;  // ERROR_DISK_FULL
#else
constexpr std::uint32_t kDiskFull = ENOSPC;
#endif

// No disk holds an exbibyte: refused with the full disk's error, as the
// output's mapping, which has no file name, would meet it, whether or not a
// file of the name is there; the last error is kept.
TEST(EnsureRoomForFile, AFileLargerThanTheDiskIsRefusedAsAFullDisk) {
    TempDir dir;
    const std::string path = dir.File("cave.bmp");
    std::string fullPath;
    os::FullPath(fullPath, path.c_str());
    const std::uint64_t exbibyte = std::uint64_t{1} << 60;
    EXPECT_EQ(Verdict(fullPath, exbibyte), BuildErrorText(nullptr, kDiskFull));
    WriteBytes(path, std::vector<std::uint8_t>(4096, 7));
    EXPECT_EQ(Verdict(fullPath, exbibyte), BuildErrorText(nullptr, kDiskFull));
    os::SetLastError(5);
    EXPECT_EQ(Verdict(fullPath, 4096), "");
    EXPECT_EQ(os::LastError(), 5u);
}

#ifndef _WIN32
// Runs the check in a child under a file-size limit (ulimit -f), which the
// test program itself must not keep: 0 when the child saw what was
// expected, else a code naming what went wrong.
int UnderSizeLimit(std::uint64_t limitBytes, const std::string& path, std::uint64_t size,
                   const std::string& expected) {
    const pid_t child = fork();
    if (child == 0) {
        IgnoreWriteSignals();
        const rlimit limit{static_cast<rlim_t>(limitBytes), static_cast<rlim_t>(limitBytes)};
        if (setrlimit(RLIMIT_FSIZE, &limit) != 0) {
            _exit(2);
        }
        _exit(Verdict(path, size) == expected ? 0 : 1);
    }
    int status = 0;
    waitpid(child, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : 100 + WTERMSIG(status);
}

TEST(EnsureRoomForFile, TheFileSizeLimitRefusesALargerFileAsTheWriteWould) {
    TempDir dir;
    const std::string path = dir.File("cave.bmp");
    const std::string tooLarge = BuildErrorText(nullptr, EFBIG);
    ASSERT_NE(tooLarge.find("File too large"), std::string::npos) << tooLarge;
    const struct {
        std::uint64_t limit;
        std::uint64_t size;
        const char* expected;
    } cases[] = {
        {102400, 112758, tooLarge.c_str()},  // ulimit -f 100 and a picture
        {102400, 102401, tooLarge.c_str()},  // one byte past the limit
        {102400, 102400, ""},                // exactly the limit: every byte can be written
        {102400, 0, ""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(UnderSizeLimit(c.limit, path, c.size, c.expected), 0)
            << "limit " << c.limit << ", size " << c.size;
    }
}

#endif

TEST(EnsureRoomForFile, WithoutALimitOrAFolderThereIsNothingToRefuse) {
    TempDir dir;
    EXPECT_EQ(Verdict(dir.File("cave.bmp"), 112758), "");
    // A folder that is not there: no verdict, the open says what it meets.
    EXPECT_EQ(Verdict(dir.File("missing/cave.bmp"), 112758), "");
    EXPECT_EQ(Verdict("", 112758), "");
}

#ifndef _WIN32
// Mounts a 64 KiB tmpfs on a folder: Linux, as the superuser; false
// elsewhere.
bool MountSmallTmpfs(const std::string& folder) {
#ifdef __linux__
    return geteuid() == 0 && mount("tmpfs", folder.c_str(), "tmpfs", 0, "size=64k,mode=0700") == 0;
#else
    static_cast<void>(folder);
    return false;
#endif
}

void Unmount(const std::string& folder) {
#ifdef __linux__
    umount(folder.c_str());
#else
    static_cast<void>(folder);
#endif
}

// A small file system of its own, where the test may mount one; skipped
// elsewhere.
class SmallFileSystem : public ::testing::Test {
protected:
    void SetUp() override {
        mounted_ = MountSmallTmpfs(dir_.Path().string());
        if (!mounted_) {
            GTEST_SKIP() << "cannot mount a small file system here";
        }
    }
    void TearDown() override {
        if (mounted_) {
            Unmount(dir_.Path().string());
        }
    }
    std::string File(const std::string& name) const { return dir_.File(name); }

private:
    TempDir dir_;
    bool mounted_ = false;
};

TEST_F(SmallFileSystem, TheFreeSpaceRefusesWhatDoesNotFitCountingWhatTheOldFileGivesBack) {
    const std::string full = BuildErrorText(nullptr, ENOSPC);
    ASSERT_NE(full.find("No space left on device"), std::string::npos) << full;
    EXPECT_EQ(Verdict(File("new.bmp"), 112758), full);  // a picture on 64 KiB
    EXPECT_EQ(Verdict(File("new.bmp"), 65537), full);
    EXPECT_EQ(Verdict(File("new.bmp"), 40000), "");

    // A 48 KiB picture there leaves 16 KiB free: a new one of 40,000 bytes
    // fits only in the blocks the old one gives back when it is emptied.
    const std::string old = File("old.bmp");
    WriteBytes(old, std::vector<std::uint8_t>(48 * 1024, 0x11));
    const std::string noRoom = full;
    EXPECT_EQ(Verdict(old, 40000), "");
    EXPECT_EQ(Verdict(old, 64 * 1024), "");
    EXPECT_EQ(Verdict(old, 64 * 1024 + 1), noRoom);
    EXPECT_EQ(Verdict(File("other.bmp"), 40000), full);
    // The check wrote nothing.
    EXPECT_EQ(ReadBytes(old), std::vector<std::uint8_t>(48 * 1024, 0x11));
}

// A name in a roomy folder that is a link to the small file system is judged
// by the file system it leads to: a link to the old file there, a chain of
// links, and a link that leads nowhere yet, whose open would make the file
// there.
TEST_F(SmallFileSystem, ALinkIsJudgedByTheFileSystemItLeadsTo) {
    const std::string old = File("old.bmp");
    WriteBytes(old, std::vector<std::uint8_t>(48 * 1024, 0x11));
    TempDir roomy;
    const std::string toOld = roomy.File("to-old.bmp");
    const std::string chain = roomy.File("chain.bmp");
    const std::string toNew = roomy.File("to-new.bmp");
    ASSERT_EQ(symlink(old.c_str(), toOld.c_str()), 0);
    ASSERT_EQ(symlink("to-old.bmp", chain.c_str()), 0);
    ASSERT_EQ(symlink(File("new.bmp").c_str(), toNew.c_str()), 0);
    const std::string full = BuildErrorText(nullptr, ENOSPC);
    for (const std::string& name : {toOld, chain}) {
        SCOPED_TRACE(name);
        EXPECT_EQ(Verdict(name, 64 * 1024 + 1), full);
        EXPECT_EQ(Verdict(name, 40000), "");  // the old file's blocks count
    }
    EXPECT_EQ(Verdict(toNew, 40000), full);
    EXPECT_EQ(Verdict(toNew, 8 * 1024), "");
    // A name that is no link, in the roomy folder, is judged there.
    EXPECT_EQ(Verdict(roomy.File("plain.bmp"), 112758), "");
    EXPECT_EQ(ReadBytes(old), std::vector<std::uint8_t>(48 * 1024, 0x11));
}

#endif

}  // namespace
