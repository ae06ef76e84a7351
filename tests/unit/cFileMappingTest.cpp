#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "FileErrors.h"
#include "OsFile.h"
#include "TempDir.h"
#include "cFile.h"
#include "cFileException.h"
#include "cFileMapping.h"
#include "cMappedView.h"

namespace fs = std::filesystem;

namespace {

constexpr std::uint32_t kReadOnlyOpen = 0x2020;
constexpr std::uint32_t kReadWriteOpen = 0x1012;

std::string HeadOf(const cFileException& e, std::size_t n) {
    return std::string(e.what()).substr(0, n);
}

class MappingTest : public ::testing::Test {
protected:
    TempDir dir;
};

TEST_F(MappingTest, SizeZeroCoversTheWholeFile) {
    const std::string name = dir.File("dump.bin");
    std::vector<std::uint8_t> bytes(70000);
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        bytes[i] = static_cast<std::uint8_t>(i * 7 + 3);
    }
    WriteBytes(name, bytes);

    cFile file(name.c_str(), kReadOnlyOpen);
    cFileMapping mapping(file, kPageReadOnly);
    EXPECT_TRUE(mapping.IsOwned());
    EXPECT_EQ(mapping.GetMaximumSize(), 0u);  // stored as asked
    cMappedView view(mapping, kFileMapRead, 0, 0);
    ASSERT_NE(view.GetBase(), nullptr);
    EXPECT_EQ(std::memcmp(view.GetBase(), bytes.data(), bytes.size()), 0);
}

TEST_F(MappingTest, WritableMappingGrowsTheFileAndStoresReachIt) {
    const std::string name = dir.File("out.bin");
    {
        cFile file(name.c_str(), kReadWriteOpen);
        cFileMapping mapping;
        ASSERT_TRUE(mapping.Create(file, kPageReadWrite, 12345, false, nullptr, true));
        EXPECT_EQ(mapping.GetMaximumSize(), 12345u);
        EXPECT_EQ(file.GetLength(), 12345u);
        cMappedView view;
        view.Map(mapping, kFileMapAllAccess, 0, 0);
        auto* bytes = static_cast<std::uint8_t*>(view.GetBase());
        bytes[0] = 0x42;
        bytes[12344] = 0x24;
        view.Unmap();
        EXPECT_EQ(view.GetBase(), nullptr);
        EXPECT_FALSE(view.IsOwned());
        mapping.Close();
        file.Close();
    }
    const std::vector<std::uint8_t> written = ReadBytes(name);
    ASSERT_EQ(written.size(), 12345u);
    EXPECT_EQ(written.front(), 0x42);
    EXPECT_EQ(written.back(), 0x24);
}

TEST_F(MappingTest, EmptyFileCannotBeMappedWhole) {
    const std::string name = dir.File("empty.bin");
    WriteBytes(name, {});
    cFile file(name.c_str(), kReadOnlyOpen);

    cFileMapping mapping;
    EXPECT_FALSE(mapping.Create(file, kPageReadOnly, 0, false, nullptr, false));
    EXPECT_EQ(mapping.GetHandle(), os::kNullMapping);
    EXPECT_FALSE(mapping.IsOwned());
    EXPECT_EQ(mapping.GetMaximumSize(), 0u);
    EXPECT_EQ(mapping.GetName(), "");

    try {
        cFileMapping raising(file, kPageReadOnly);
        FAIL() << "mapped an empty file";
    } catch (const cFileException& e) {
        EXPECT_EQ(HeadOf(e, 20), " <No file name> : 0x");  // unnamed: the missing-name form
    }
}

TEST_F(MappingTest, FailedCreateLeavesAHeldMappingAlone) {
    const std::string name = dir.File("d.bin");
    WriteBytes(name, {1, 2, 3});
    cFile file(name.c_str(), kReadOnlyOpen);
    cFileMapping mapping(file, kPageReadOnly);
    const os::MappingHandle held = mapping.GetHandle();
    // A read-only file cannot carry a writable mapping.
    EXPECT_FALSE(mapping.Create(file, kPageReadWrite, 0, false, nullptr, false));
    EXPECT_EQ(mapping.GetHandle(), held);
    EXPECT_TRUE(mapping.IsOwned());
    // Nor can a read-only mapping grow its file.
    cFileMapping larger;
    EXPECT_FALSE(larger.Create(file, kPageReadOnly, 100, false, nullptr, false));
}

TEST_F(MappingTest, CloseClearsSizeAndHandle) {
    const std::string name = dir.File("d.bin");
    cFile file(name.c_str(), kReadWriteOpen);
    cFileMapping mapping;
    ASSERT_TRUE(mapping.Create(file, kPageReadWrite, 64, false, nullptr, true));
    mapping.Close();
    EXPECT_EQ(mapping.GetHandle(), os::kNullMapping);
    EXPECT_EQ(mapping.GetMaximumSize(), 0u);
    EXPECT_FALSE(mapping.IsOwned());
    EXPECT_EQ(mapping.GetName(), "");
    mapping.Close();  // nothing held: nothing happens
    // Closed, it can be created anew.
    EXPECT_TRUE(mapping.Create(file, kPageReadWrite, 64, false, nullptr, true));
}

TEST_F(MappingTest, MappingOutlivesItsFile) {
    const std::string name = dir.File("d.bin");
    WriteBytes(name, {9, 8, 7});
    cFileMapping mapping;
    {
        cFile file(name.c_str(), kReadOnlyOpen);
        ASSERT_TRUE(mapping.Create(file, kPageReadOnly, 0, false, nullptr, true));
    }
    cMappedView view(mapping, kFileMapRead, 0, 0);
    EXPECT_EQ(static_cast<const std::uint8_t*>(view.GetBase())[2], 7);
}

TEST_F(MappingTest, FailedMapLeavesANullViewAndRaisesWithoutName) {
    const std::string name = dir.File("d.bin");
    WriteBytes(name, {1, 2, 3});
    cFile file(name.c_str(), kReadOnlyOpen);
    cFileMapping mapping(file, kPageReadOnly);

    cMappedView view;
    try {
        view.Map(mapping, kFileMapAllAccess, 0, 0);  // write access to a read-only mapping
        FAIL() << "mapped a read-only mapping for writing";
    } catch (const cFileException& e) {
        EXPECT_EQ(HeadOf(e, 20), " <No file name> : 0x");
    }
    EXPECT_EQ(view.GetBase(), nullptr);
    EXPECT_FALSE(view.IsOwned());
    view.Unmap();  // nothing mapped: nothing happens

    cMappedView empty;
    EXPECT_THROW(empty.Map(cFileMapping(), kFileMapRead, 0, 0), cFileException);
    EXPECT_EQ(empty.GetBase(), nullptr);
}

TEST_F(MappingTest, ViewOfAPartOfTheMapping) {
    const std::string name = dir.File("d.bin");
    std::vector<std::uint8_t> bytes(200000, 0);
    bytes[65536] = 0x5A;
    WriteBytes(name, bytes);
    cFile file(name.c_str(), kReadOnlyOpen);
    cFileMapping mapping(file, kPageReadOnly);
    cMappedView view(mapping, kFileMapRead, 65536, 16);
    EXPECT_EQ(*static_cast<const std::uint8_t*>(view.GetBase()), 0x5A);
    // A view that would run past the end of the mapping is refused.
    EXPECT_THROW(cMappedView(mapping, kFileMapRead, 65536, 200000), cFileException);
}

// The size a view holds is what the cave job checks its window against
// before the first read: the bytes really mapped, not what was asked for or
// what the file has now. Windows counts the view's whole pages.
TEST_F(MappingTest, ViewSizeIsWhatTheViewHolds) {
    const std::string name = dir.File("d.bin");
    WriteBytes(name, std::vector<std::uint8_t>(70000, 1));
    cFile file(name.c_str(), kReadOnlyOpen);
    cFileMapping mapping(file, kPageReadOnly);
    struct Case {
        std::uint64_t offset;
        std::uint32_t size;  // asked for; 0 to the end
        std::uint64_t holds;
    };
    for (const Case c : {Case{0, 0, 70000}, Case{65536, 0, 70000 - 65536}, Case{0, 5000, 5000}}) {
        cMappedView view(mapping, kFileMapRead, c.offset, c.size);
#ifdef _WIN32
        EXPECT_EQ(view.GetSize(), (c.holds + 4095) / 4096 * 4096) << c.offset << "+" << c.size;
#else
        EXPECT_EQ(view.GetSize(), c.holds) << c.offset << "+" << c.size;
#endif
    }
    EXPECT_EQ(cMappedView().GetSize(), 0u);
}

#ifndef _WIN32
// Fails the next close of a mapping with EIO, as a close that meets a
// write-back error does, and goes.
int FailNextMappingClose(os::SeamPoint point) {
    if (point != os::SeamPoint::CloseMapping) {
        return 0;
    }
    os::SetSeamHook(nullptr);
    return EIO;
}
#endif

// A Close that fails leaves the object holding its handle, so that its
// destructor tries once more; that retry reports the error the close met,
// not a stale handle, and then nothing of the mapping is left.
TEST_F(MappingTest, RetryOfAFailedCloseReportsTheSameError) {
#ifdef _WIN32
    GTEST_SKIP() << "the Windows backend has no seams";
#else
    const std::string name = dir.File("d.bin");
    WriteBytes(name, {1, 2, 3});
    cFile file(name.c_str(), kReadOnlyOpen);
    const std::string expected = BuildErrorText("", EIO);
    std::string closing;
    std::string retrying;
    os::MappingHandle handle = os::kNullMapping;
    try {
        cFileMapping mapping(file, kPageReadOnly);
        handle = mapping.GetHandle();
        os::SetSeamHook(FailNextMappingClose);
        try {
            mapping.Close();
        } catch (const cFileException& e) {
            closing = e.what();
        }
        os::SetSeamHook(nullptr);
        EXPECT_EQ(mapping.GetHandle(), handle);
        EXPECT_TRUE(mapping.IsOwned());
    } catch (const cFileException& e) {
        retrying = e.what();  // from the destructor
    }
    EXPECT_EQ(closing, expected);
    EXPECT_EQ(retrying, expected);
    // The record went with the retry: the handle is stale now.
    EXPECT_FALSE(os::CloseMapping(handle));
    EXPECT_EQ(os::LastError(), static_cast<std::uint32_t>(EBADF));
#endif
}

#ifndef _WIN32
// POSIX maps the two protections and the two view accesses this system uses
// and refuses every other value as an invalid argument (EINVAL, 0x16), where
// Windows would hand it to the system (tests/win32 shows that side).
TEST_F(MappingTest, PosixRefusesValuesItHasNoCounterpartFor) {
    const std::string name = dir.File("d.bin");
    WriteBytes(name, {1, 2, 3});
    cFile file(name.c_str(), 0x0042);  // read and write, shared
    const struct {
        const char* what;
        std::uint32_t protection;
        std::uint32_t access;  // 0: the mapping is refused already
    } cases[] = {
        {"PAGE_WRITECOPY", 0x08, 0},
        {"PAGE_EXECUTE_READ", 0x20, 0},
        {"no protection at all", 0, 0},
        {"FILE_MAP_COPY", kPageReadWrite, 0x01},
        {"FILE_MAP_WRITE", kPageReadWrite, 0x02},
        {"FILE_MAP_READ | FILE_MAP_WRITE", kPageReadWrite, 0x06},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        cFileMapping mapping;
        try {
            mapping.Create(file, c.protection, 0, false, nullptr, true);
            ASSERT_NE(c.access, 0u) << "mapped";
            cMappedView view(mapping, c.access, 0, 0);
            FAIL() << "viewed";
        } catch (const cFileException& e) {
            EXPECT_EQ(HeadOf(e, 28), " <No file name> : 0x00000016");
        }
    }
    // The two it knows still map.
    cFileMapping mapping(file, kPageReadWrite);
    cMappedView view(mapping, kFileMapAllAccess, 0, 0);
    cMappedView reader(mapping, kFileMapRead, 0, 0);
    EXPECT_EQ(static_cast<const std::uint8_t*>(reader.GetBase())[2], 3);
}
#endif

}  // namespace
