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

class FileStampTest : public ::testing::Test {
protected:
    TempDir dir;
    std::string name = dir.File("dump.bin");

    void SetUp() override {
        WriteBytes(name, std::vector<std::uint8_t>(10000, 7));
        SetTimesBack(name);
    }
};

TEST_F(FileStampTest, AnUnchangedFileKeepsItsStamp) {
    cFile file(name.c_str(), kSharedRead);
    const cFileStamp first(file);
    EXPECT_EQ(first.GetSize(), 10000u);
    std::ifstream(name, std::ios::binary).get();  // reading is no change
    EXPECT_TRUE(cFileStamp(file) == first);
    EXPECT_FALSE(cFileStamp(file) != first);
}

TEST_F(FileStampTest, AnyWriteByAnotherOpenChangesTheStamp) {
    const auto inPlace = [](const std::string& path, const char* bytes, std::size_t count) {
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
        EXPECT_TRUE(after != before) << c.what;
        EXPECT_EQ(after.GetSize(), c.size) << c.what;
    }
}

TEST_F(FileStampTest, TwoFilesAlikeInSizeAndTimesDiffer) {
    const std::string twin = dir.File("twin.bin");
    fs::copy_file(name, twin);
    fs::last_write_time(twin, fs::last_write_time(name));
    cFile one(name.c_str(), kSharedRead);
    cFile other(twin.c_str(), kSharedRead);
    const cFileStamp a(one);
    const cFileStamp b(other);
    EXPECT_EQ(a.GetSize(), b.GetSize());
    EXPECT_TRUE(a != b);  // another file: its identity differs
}

TEST_F(FileStampTest, AFileThatIsNotOpenRaises) {
    cFile file(name.c_str(), kSharedRead);
    file.Close();
    EXPECT_THROW(cFileStamp{file}, cFileException);
}

}  // namespace
