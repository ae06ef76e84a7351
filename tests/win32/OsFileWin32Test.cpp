// Tests of the Win32 backend's own choices: what it does where a Win32 call
// alone would overflow a MAX_PATH buffer or act on something other than a
// file, and the parts of MakeFullPath that only a Windows volume shows.
// Built only for Windows targets; run under Wine on the cross build.

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <string>

#include "MakeFullPath.h"
#include "OsFile.h"
#include "TempDir.h"
#include "cFile.h"
#include "cFileException.h"
#include "cFileMapping.h"
#include "cMappedView.h"

namespace fs = std::filesystem;

namespace {

constexpr std::size_t kMaxPath = 260;        // MAX_PATH, the terminating zero included
constexpr std::uint32_t kInvalidHandle = 6;  // ERROR_INVALID_HANDLE
constexpr std::uint32_t kNameTooLong = 206;  // ERROR_FILENAME_EXCED_RANGE

// A file made through the "\\?\" form of its full path, which is not held to
// MAX_PATH, so that paths of 260 characters and more can be set up.
void MakeFileAt(const std::string& fullPath) {
    WriteBytes((fs::path(L"\\\\?\\") += fs::path(fullPath)).string(), {'x'});
}

void RemoveFileAt(const std::string& fullPath) {
    std::error_code ignored;
    fs::remove(fs::path(L"\\\\?\\") += fs::path(fullPath), ignored);
}

class Win32BackendTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The directory as MakeFullPath itself writes it: lengths below are
        // counted on this text.
        ASSERT_TRUE(MakeFullPath(base, dir.Path().string().c_str()));
        ASSERT_LT(base.size() + 12, kMaxPath - 1) << base;
    }

    // A name under base, not existing, whose full path is exactly `length`
    // characters: one or two components after base, none over 200.
    std::string NameOfLength(std::size_t length) const {
        const std::size_t tail = length - base.size();
        if (tail <= 201) {
            return base + "\\" + std::string(tail - 1, 'n');
        }
        return base + "\\" + std::string(100, 'n') + "\\" + std::string(tail - 102, 'm');
    }

    TempDir dir;
    std::string base;
};

// GetFullPathNameA's longest result that fits its MAX_PATH buffer is 259
// characters; at 260 it returns the size it needs and writes nothing.
TEST_F(Win32BackendTest, FullPathOfExactlyMaxPathCharactersTakesTheFailureBranch) {
    const struct {
        std::size_t length;
        bool fits;
    } cases[] = {
        {kMaxPath - 2, true}, {kMaxPath - 1, true}, {kMaxPath, false}, {kMaxPath + 1, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.length);
        const std::string name = NameOfLength(c.length);
        ASSERT_EQ(name.size(), c.length);
        std::string out = "stale";
        const bool made = MakeFullPath(out, name.c_str());
        const std::uint32_t error = os::LastError();
        EXPECT_EQ(made, c.fits);
        if (!c.fits) {
            EXPECT_EQ(error, kNameTooLong);
        }
        EXPECT_EQ(out, name);  // already full: unchanged either way
    }
}

// The stored name that replaces the last component can be longer than what
// the caller typed (here a wildcard, as for an 8.3 alias): it is copied only
// when the whole path still fits in MAX_PATH.
TEST_F(Win32BackendTest, StoredNameReplacesTheLastComponentOnlyWhenItFits) {
    const struct {
        const char* subdirectory;
        std::size_t length;  // of the full path with the stored name
        bool fits;
    } cases[] = {{"fits", kMaxPath - 1, true}, {"over", kMaxPath, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.length);
        const std::string folder = base + "\\" + c.subdirectory;
        fs::create_directory(folder);
        const std::size_t stored = c.length - folder.size() - 1;
        ASSERT_LE(stored, 255u);
        const std::string storedPath = folder + "\\" + std::string(stored, 'L');
        MakeFileAt(storedPath);
        const std::string typed = folder + "\\L*";

        std::string out;
        const bool made = MakeFullPath(out, typed.c_str());
        const std::uint32_t error = os::LastError();
        EXPECT_EQ(made, c.fits);
        if (c.fits) {
            EXPECT_EQ(out, storedPath);
        } else {
            EXPECT_EQ(error, kNameTooLong);
            EXPECT_EQ(out, typed);  // the failure branch: the name unchanged
        }
        RemoveFileAt(storedPath);
    }
}

// A name typed in other letter case comes back with its last component as
// stored; the components before it keep the letters typed.
TEST_F(Win32BackendTest, LastComponentTakesTheLetterCaseStoredOnTheVolume) {
    fs::create_directory(base + "\\Folder");
    WriteBytes(base + "\\Folder\\MixedCase.Bin", {'x'});

    std::string out;
    EXPECT_TRUE(MakeFullPath(out, (base + "\\FOLDER\\mixedcase.bIN").c_str()));
    EXPECT_EQ(out, base + "\\FOLDER\\MixedCase.Bin");

    // A name that does not exist yet keeps its letters.
    EXPECT_TRUE(MakeFullPath(out, (base + "\\Folder\\New.BMP").c_str()));
    EXPECT_EQ(out, base + "\\Folder\\New.BMP");

    cFile file((base + "\\folder\\MIXEDCASE.BIN").c_str(), cFile::openRead | cFile::openShareRead);
    EXPECT_EQ(file.GetFullPath(), base + "\\folder\\MixedCase.Bin");
    EXPECT_EQ(file.GetFileName(), "MixedCase.Bin");
}

// "No file" is also the current-process pseudo-handle, which CloseHandle,
// DuplicateHandle and CreateFileMappingA would accept; the backend refuses it
// as a file instead.
TEST(Win32Backend, NoFileHandleIsRefusedWhereWin32WouldTakeItForTheProcess) {
    const bool closed = os::CloseFile(os::kInvalidFileHandle);
    const std::uint32_t closeError = os::LastError();
    EXPECT_FALSE(closed);
    EXPECT_EQ(closeError, kInvalidHandle);

    os::FileHandle duplicate = 12345;
    const bool duplicated = os::DuplicateFile(os::kInvalidFileHandle, &duplicate);
    const std::uint32_t duplicateError = os::LastError();
    EXPECT_FALSE(duplicated);
    EXPECT_EQ(duplicateError, kInvalidHandle);
    EXPECT_EQ(duplicate, 12345);

    // Over "no file" with a size, Win32 would make a paging-file section.
    const os::MappingHandle mapping =
        os::CreateMapping(os::kInvalidFileHandle, os::Protection::ReadWrite, 4096, false, nullptr);
    const std::uint32_t mappingError = os::LastError();
    EXPECT_EQ(mapping, os::kNullMapping);
    EXPECT_EQ(mappingError, kInvalidHandle);
}

// 0xFFFFFFFF is both SetFilePointer's failure value and a real position;
// it is a failure only when the call set the last error.
TEST_F(Win32BackendTest, PositionFFFFFFFFIsNotAFailure) {
    const std::string name = base + "\\data.bin";
    WriteBytes(name, {'0', '1', '2'});
    cFile file(name.c_str(), cFile::openRead | cFile::openShareRead);
    EXPECT_EQ(file.Seek(0x7FFFFFFF, cFile::seekBegin), 0x7FFFFFFFu);
    EXPECT_EQ(file.Seek(0x7FFFFFFF, cFile::seekCurrent), 0xFFFFFFFEu);

    cFile missing;  // leaves a last error behind
    EXPECT_FALSE(missing.Open((base + "\\missing.bin").c_str(), cFile::openRead, false));
    ASSERT_NE(os::LastError(), 0u);

    EXPECT_EQ(file.Seek(1, cFile::seekCurrent), 0xFFFFFFFFu);
    EXPECT_EQ(file.GetPosition(), 0xFFFFFFFFu);
}

// Protections and view accesses reach CreateFileMappingA and MapViewOfFile
// as the caller gives them, also those this system never uses: a
// copy-on-write view keeps its stores from the file, FILE_MAP_WRITE lets
// them through, and a value Windows does not know is refused by Windows.
TEST_F(Win32BackendTest, MappingValuesReachTheSystemUnchanged) {
    constexpr std::uint32_t kPageWriteCopy = 0x08;
    constexpr std::uint32_t kMapCopy = 0x01;
    constexpr std::uint32_t kMapWrite = 0x02;
    const struct {
        const char* what;
        std::uint32_t open;
        std::uint32_t protection;
        std::uint32_t access;
        bool storeReachesFile;
    } cases[] = {
        {"PAGE_WRITECOPY, FILE_MAP_COPY", 0x2020, kPageWriteCopy, kMapCopy, false},
        {"PAGE_READONLY, FILE_MAP_COPY", 0x2020, kPageReadOnly, kMapCopy, false},
        {"PAGE_READWRITE, FILE_MAP_COPY", 0x0042, kPageReadWrite, kMapCopy, false},
        {"PAGE_READWRITE, FILE_MAP_WRITE", 0x0042, kPageReadWrite, kMapWrite, true},
    };
    const std::string name = base + "\\mapped.bin";
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        WriteBytes(name, {'a', 'b', 'c'});
        {
            cFile file(name.c_str(), c.open);
            cFileMapping mapping;
            ASSERT_TRUE(mapping.Create(file, c.protection, 0, false, nullptr, false))
                << os::LastError();
            cMappedView view(mapping, c.access, 0, 0);
            auto* bytes = static_cast<std::uint8_t*>(view.GetBase());
            bytes[1] = 'X';
            EXPECT_EQ(bytes[1], 'X');  // the view sees its own store either way
        }
        EXPECT_EQ(ReadBytes(name), (std::vector<std::uint8_t>{
                                       'a', std::uint8_t(c.storeReachesFile ? 'X' : 'b'), 'c'}));
    }

    // 0x1234 is no page protection: CreateFileMappingA itself says so.
    cFile file(name.c_str(), 0x0042);
    cFileMapping mapping;
    EXPECT_FALSE(mapping.Create(file, 0x1234, 0, false, nullptr, false));
    EXPECT_EQ(os::LastError(), 87u);  // ERROR_INVALID_PARAMETER
}

}  // namespace
