#include <gtest/gtest.h>

#ifndef _WIN32
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "TryOpenCommand.h"
#endif

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <climits>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "MakeFullPath.h"
#include "OsFile.h"
#include "TempDir.h"
#include "cFile.h"
#include "cFileException.h"

namespace fs = std::filesystem;

namespace {

constexpr std::uint32_t kInputFlags = 0x2020;   // read, share read, open existing
constexpr std::uint32_t kOutputFlags = 0x1012;  // read-write, share none, create always

// The full path of a file's name: made absolute, with "." and ".."
// removed lexically on Windows; on POSIX its folder resolved as the system
// resolves it (where it exists), then its last component as given.
std::string ExpectedFullPath(const std::string& path) {
    const fs::path lexical = fs::absolute(fs::path(path)).lexically_normal();
#ifndef _WIN32
    std::error_code error;
    const fs::path folder = fs::canonical(fs::absolute(fs::path(path)).parent_path(), error);
    if (!error && fs::path(path).filename() != "." && fs::path(path).filename() != "..") {
        return (folder / fs::path(path).filename()).string();
    }
#endif
    return lexical.string();
}

// Runs a body with the working directory set to dir, and puts it back.
class WorkingDirectory {
public:
    explicit WorkingDirectory(const fs::path& dir) : saved_(fs::current_path()) {
        fs::current_path(dir);
    }
    ~WorkingDirectory() { fs::current_path(saved_); }
    WorkingDirectory(const WorkingDirectory&) = delete;
    WorkingDirectory& operator=(const WorkingDirectory&) = delete;

private:
    fs::path saved_;
};

class cFileTest : public ::testing::Test {
protected:
    void SetUp() override {
        data = dir.File("data.bin");
        WriteBytes(data, {'0', '1', '2', '3', '4', '5', '6', '7', '8', '9'});
    }
    TempDir dir;
    std::string data;
};

TEST_F(cFileTest, MissingFileRaisesOrReturnsFalseNamingTheFullPath) {
    const std::string missing = dir.File("missing.bin");
    try {
        cFile file(missing.c_str(), kInputFlags);
        FAIL() << "opened a missing file";
    } catch (const cFileException& e) {
        const std::string head = "\"" + ExpectedFullPath(missing) + "\"\n 0x00000002\n ";
        EXPECT_EQ(std::string(e.what()).substr(0, head.size()), head);
    }

    cFile file;
    EXPECT_FALSE(file.Open(missing.c_str(), kInputFlags, false));
    EXPECT_EQ(file.GetHandle(), os::kInvalidFileHandle);
    EXPECT_EQ(file.GetFullPath(), ExpectedFullPath(missing));
}

TEST_F(cFileTest, RelativeNameGivesNormalisedAbsolutePath) {
    fs::create_directory(dir.Path() / "sub");
    WorkingDirectory here(dir.Path());
    cFile file("sub/.././data.bin", kInputFlags);
    EXPECT_EQ(file.GetFullPath(), ExpectedFullPath(data));
    EXPECT_TRUE(fs::path(file.GetFullPath()).is_absolute());
    EXPECT_EQ(file.GetFileName(), "data.bin");
}

TEST_F(cFileTest, MakeFullPathNeedsNoExistingFile) {
    std::string out;
    EXPECT_TRUE(MakeFullPath(out, dir.File("new.bmp").c_str()));
    EXPECT_EQ(out, ExpectedFullPath(dir.File("new.bmp")));

    // A folder that does not exist either: Windows reads the name lexically;
    // POSIX has no folder to resolve, and gives the lexical path as a name
    // for the messages (the open of the name fails as the system says).
    const std::string name = dir.File("not-yet/../new.bmp");
#ifdef _WIN32
    EXPECT_TRUE(MakeFullPath(out, name.c_str()));
#else
    EXPECT_FALSE(MakeFullPath(out, name.c_str()));
#endif
    EXPECT_EQ(out, fs::absolute(dir.File("new.bmp")).lexically_normal().string());
}

TEST_F(cFileTest, MakeFullPathOfALongNameIsNeverCutShort) {
    const std::string longComponent(300, 'a');
    const std::string name = dir.File(longComponent + "/" + longComponent + "/x.bin");
    std::string out;
#ifdef _WIN32
    // Too long for the MAX_PATH buffers: the name comes back unchanged.
    EXPECT_FALSE(MakeFullPath(out, name.c_str()));
    EXPECT_EQ(out, name);
#else
    // No length limit: the whole path is kept, lexically; without a ".."
    // that is the path the system reaches, folder or no folder.
    EXPECT_TRUE(MakeFullPath(out, name.c_str()));
    EXPECT_EQ(out, fs::absolute(name).lexically_normal().string());
    EXPECT_GT(out.size(), 600u);
#endif
}

#ifndef _WIN32
// A name is made absolute and read by its text, its links named as given,
// wherever that leads to the file the system reaches; where a ".." steps
// back over a link, the folder is what the system makes of it. cFile opens
// that file.
TEST_F(cFileTest, FullPathIsTheFileTheSystemResolves) {
    const fs::path root = fs::canonical(dir.Path());
    fs::create_directories(root / "real" / "sub");
    WriteBytes((root / "real" / "d.bin").string(), {'r'});
    WriteBytes((root / "d.bin").string(), {'l'});  // where a lexical reading would go
    fs::create_directory_symlink(root / "real" / "sub", root / "lnk");
    fs::create_symlink("d.bin", root / "flink.bin");
    WorkingDirectory here(root);
    const struct {
        const char* name;
        std::string full;
        char content;  // of the file opened, or 0: not opened here
    } cases[] = {
        {"lnk/../d.bin", (root / "real" / "d.bin").string(), 'r'},
        {"./lnk/.././d.bin", (root / "real" / "d.bin").string(), 'r'},
        {"lnk/x.bin", (root / "lnk" / "x.bin").string(), 0},
        {"flink.bin", (root / "flink.bin").string(), 'l'},
        {"lnk", (root / "lnk").string(), 0},
        {"lnk/", (root / "lnk").string() + "/", 0},
        {"lnk/..", (root / "real").string(), 0},
        {"real/sub/../../d.bin", (root / "d.bin").string(), 'l'},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::string out;
        EXPECT_TRUE(MakeFullPath(out, c.name));
        EXPECT_EQ(out, c.full);
        if (c.content != 0) {
            cFile file(c.name, kInputFlags);
            EXPECT_EQ(file.GetFullPath(), c.full);
            char byte = 0;
            EXPECT_EQ(file.Read(&byte, 1), 1u);
            EXPECT_EQ(byte, c.content);
        }
    }
    // A folder that is not there, behind a ".." that steps back over a link:
    // named as the system would look for it, as far as the folders exist.
    const struct {
        const char* name;
        std::string full;
    } missing[] = {
        {"lnk/../nodir/x.bmp", (root / "real" / "nodir" / "x.bmp").string()},
        {"lnk/../nodir/deeper/x.bmp", (root / "real" / "nodir" / "deeper" / "x.bmp").string()},
        {"nodir/../lnk/../x.bmp", (root / "x.bmp").string()},
    };
    for (const auto& c : missing) {
        SCOPED_TRACE(c.name);
        std::string out;
        EXPECT_FALSE(MakeFullPath(out, c.name));
        EXPECT_EQ(out, c.full);
        cFile file;
        EXPECT_FALSE(file.Open(c.name, kInputFlags, false));
        EXPECT_EQ(os::LastError(), static_cast<std::uint32_t>(ENOENT));
        EXPECT_EQ(file.GetFullPath(), c.full);
    }
    // A link in the folder that leads nowhere: the open fails as the system's.
    fs::create_directory_symlink(root / "gone", root / "dangling");
    cFile file;
    EXPECT_FALSE(file.Open("dangling/../d.bin", kInputFlags, false));
    EXPECT_EQ(os::LastError(), static_cast<std::uint32_t>(ENOENT));
}

// A folder longer than one system call takes is resolved step by step, a
// relative link in it included.
TEST_F(cFileTest, FullPathOfAFolderLongerThanOneCallTakes) {
#ifdef QUORVEX_TESTS_UNDER_EMULATOR
    // QEMU's user-mode emulator opens "/" as the root of the guest's system
    // folder (its -L prefix), so a walk from the root does not reach the
    // host's /tmp.
    GTEST_SKIP() << "the emulator moves the root of an absolute path";
#endif
    const fs::path root = fs::canonical(dir.Path());
    fs::create_directories(root / "elsewhere" / "sub");
    WriteBytes((root / "elsewhere" / "d.bin").string(), {'e'});
    std::string relative;
    int fd = open(root.c_str(), O_RDONLY | O_DIRECTORY);
    ASSERT_GE(fd, 0);
    std::string back;
    for (int i = 0; i < 24; ++i) {
        const std::string part(200, static_cast<char>('a' + i));
        ASSERT_EQ(mkdirat(fd, part.c_str(), 0755), 0);
        const int next = openat(fd, part.c_str(), O_RDONLY | O_DIRECTORY);
        close(fd);
        ASSERT_GE(next, 0);
        fd = next;
        relative += part + "/";
        back += "../";
    }
    // lnk points back up the whole chain, then into elsewhere/sub.
    ASSERT_EQ(symlinkat((back + "elsewhere/sub").c_str(), fd, "lnk"), 0);
    close(fd);
    const std::string name = (root / (relative + "lnk/../d.bin")).string();
    ASSERT_GT(name.size(), static_cast<std::size_t>(PATH_MAX));
    std::string out;
    EXPECT_TRUE(MakeFullPath(out, name.c_str()));
    EXPECT_EQ(out, (root / "elsewhere" / "d.bin").string());
    cFile file(name.c_str(), kInputFlags);
    char byte = 0;
    EXPECT_EQ(file.Read(&byte, 1), 1u);
    EXPECT_EQ(byte, 'e');
}
#endif

TEST_F(cFileTest, ReadWriteSeekAndLength) {
    cFile file(data.c_str(), cFile::openReadWrite | cFile::openShareNone);
    EXPECT_EQ(file.GetLength(), 10u);

    char buffer[8] = {};
    EXPECT_EQ(file.Read(buffer, 0), 0u);  // no system call, no movement
    EXPECT_EQ(file.GetPosition(), 0u);
    EXPECT_EQ(file.Read(buffer, 4), 4u);
    EXPECT_EQ(std::string(buffer, 4), "0123");

    EXPECT_EQ(file.GetLength(), 10u);  // the position stays where it was
    EXPECT_EQ(file.GetPosition(), 4u);

    EXPECT_EQ(file.Seek(-2, cFile::seekEnd), 8u);
    EXPECT_EQ(file.Read(buffer, 8), 2u);  // short near the end
    EXPECT_EQ(file.Read(buffer, 8), 0u);  // 0 at the end, no failure

    file.Write("ab", 2);
    file.Write("zz", 0);  // nothing
    EXPECT_EQ(file.GetLength(), 12u);

    file.SetLength(5);
    EXPECT_EQ(file.GetPosition(), 5u);
    EXPECT_EQ(file.GetLength(), 5u);
    file.SetLength(7);  // longer than before
    EXPECT_EQ(file.GetLength(), 7u);
    file.Flush();
    file.Close();
    EXPECT_EQ(ReadBytes(data), (std::vector<std::uint8_t>{'0', '1', '2', '3', '4', 0, 0}));
}

TEST_F(cFileTest, SeekBeforeTheStartFailsAndKeepsThePosition) {
    cFile file(data.c_str(), kInputFlags);
    file.Seek(3, cFile::seekBegin);
    EXPECT_THROW(file.Seek(-5, cFile::seekCurrent), cFileException);
    EXPECT_EQ(file.GetPosition(), 3u);
}

TEST_F(cFileTest, CloseEmptiesThePathButNotEarlierCopies) {
    cFile file(data.c_str(), kInputFlags);
    const std::string before = file.GetFullPath();
    file.Close();
    EXPECT_EQ(file.GetFullPath(), "");
    EXPECT_EQ(before, ExpectedFullPath(data));
    EXPECT_EQ(file.GetHandle(), os::kInvalidFileHandle);
    file.Close();  // closed: only empties the path
    file.Flush();  // closed: nothing to flush

    cFile other(data.c_str(), kInputFlags);
    other.CloseNoThrow();
    EXPECT_EQ(other.GetFullPath(), "");
    EXPECT_EQ(other.GetHandle(), os::kInvalidFileHandle);
}

TEST_F(cFileTest, OperationsOnAClosedFileRaiseWithAnEmptyName) {
    cFile file;
    char buffer[4];
    const std::vector<std::pair<const char*, void (*)(cFile&, char*)>> calls = {
        {"Read", [](cFile& f, char* b) { f.Read(b, 4); }},
        {"Write", [](cFile& f, char* b) { f.Write(b, 4); }},
        {"GetPosition", [](cFile& f, char*) { f.GetPosition(); }},
        {"Seek", [](cFile& f, char*) { f.Seek(0, cFile::seekBegin); }},
        {"GetLength", [](cFile& f, char*) { f.GetLength(); }},
        {"SetLength", [](cFile& f, char*) { f.SetLength(0); }},
        {"Lock", [](cFile& f, char*) { f.Lock(0, 1); }},
        {"Unlock", [](cFile& f, char*) { f.Unlock(0, 1); }},
    };
    for (const auto& call : calls) {
        try {
            call.second(file, buffer);
            ADD_FAILURE() << call.first << " did not raise";
        } catch (const cFileException& e) {
            EXPECT_EQ(std::string(e.what()).substr(0, 5), "\"\"\n 0") << call.first;
        }
    }
}

TEST_F(cFileTest, OpenFlagsDecideDispositionAndAccess) {
    // 0x2000 alone opens an existing file exactly as 0x0000 does.
    for (std::uint32_t flags : {0x0000u, 0x2000u}) {
        cFile reader;
        EXPECT_FALSE(reader.Open(dir.File("absent").c_str(), flags, false)) << flags;
        ASSERT_TRUE(reader.Open(data.c_str(), flags, false)) << flags;
        char c = 0;
        EXPECT_EQ(reader.Read(&c, 1), 1u);
        EXPECT_THROW(reader.Write("x", 1), cFileException) << "read-only access wrote";
    }
    {
        cFile writer(data.c_str(), cFile::openWrite);
        char c = 0;
        EXPECT_THROW(writer.Read(&c, 1), cFileException) << "write-only access read";
    }
    {
        cFile none(data.c_str(), 0x0003);  // neither read nor write
        char c = 0;
        EXPECT_THROW(none.Read(&c, 1), cFileException);
        EXPECT_THROW(none.Write("x", 1), cFileException);
    }
    {
        // Create and keep: an existing file keeps its content; a missing one is made.
        cFile kept(data.c_str(),
                   cFile::openCreate | cFile::openKeepExisting | cFile::openReadWrite);
        EXPECT_EQ(kept.GetLength(), 10u);
        cFile made(dir.File("made").c_str(), cFile::openCreate | cFile::openKeepExisting);
        EXPECT_TRUE(fs::exists(dir.File("made")));
    }
    {
        cFile replaced(data.c_str(), kOutputFlags);  // create always truncates
        EXPECT_EQ(replaced.GetLength(), 0u);
    }
}

TEST_F(cFileTest, OpenWithoutAccessCanBeMeasuredAndMovedButNotUsed) {
    // As on Windows: a handle without read or write access still has a length
    // and a position of its own.
    for (const std::uint32_t flags : {0x0003u, 0x2003u, 0x1003u | cFile::openKeepExisting}) {
        cFile none(data.c_str(), flags);
        EXPECT_EQ(none.GetLength(), 10u) << std::hex << flags;
        EXPECT_EQ(none.Seek(3, cFile::seekBegin), 3u) << std::hex << flags;
        EXPECT_EQ(none.Seek(2, cFile::seekCurrent), 5u) << std::hex << flags;
        EXPECT_EQ(none.GetPosition(), 5u) << std::hex << flags;
        EXPECT_EQ(none.Seek(-1, cFile::seekEnd), 9u) << std::hex << flags;
        EXPECT_THROW(none.Seek(-11, cFile::seekEnd), cFileException) << std::hex << flags;
        EXPECT_EQ(none.GetPosition(), 9u) << "a failed seek moved the position";
        char c = 0;
        EXPECT_THROW(none.Read(&c, 1), cFileException) << std::hex << flags;
        EXPECT_THROW(none.Write("x", 1), cFileException) << std::hex << flags;
        EXPECT_THROW(none.SetLength(2), cFileException) << std::hex << flags;
#ifndef _WIN32
        // LockFile needs read or write access; Wine does not check it.
        EXPECT_THROW(none.Lock(0, 1), cFileException) << std::hex << flags;
#endif
    }
    EXPECT_EQ(ReadBytes(data).size(), 10u);
}

TEST_F(cFileTest, CreateAlwaysTruncatesWhateverTheAccess) {
    for (const std::uint32_t flags :
         {0x1000u, 0x1001u, 0x1002u, 0x1003u, 0x1012u, 0x1040u, 0x1043u, 0x1083u}) {
        WriteBytes(data, {'h', 'e', 'l', 'l', 'o', ' ', 'w', 'o', 'r', 'l', 'd'});
        {
            cFile replaced(data.c_str(), flags);
            EXPECT_EQ(replaced.GetLength(), 0u) << std::hex << "flags 0x" << flags;
        }
        EXPECT_EQ(ReadBytes(data).size(), 0u) << std::hex << "flags 0x" << flags;
        // With "keep existing" the same open leaves the bytes alone.
        WriteBytes(data, {'k', 'e', 'p', 't'});
        {
            cFile kept(data.c_str(), flags | cFile::openKeepExisting);
            EXPECT_EQ(kept.GetLength(), 4u) << std::hex << "flags 0x" << flags;
        }
    }
}

struct ShareCase {
    std::uint32_t first;
    std::uint32_t second;
    bool secondOpens;
};

// The flag words of the share cases, by their parts.
constexpr std::uint32_t kRead = cFile::openRead;
constexpr std::uint32_t kWrite = cFile::openWrite;
constexpr std::uint32_t kReadWrite = cFile::openReadWrite;
constexpr std::uint32_t kNoAccess = 0x0003;  // access bits 3: neither read nor write
constexpr std::uint32_t kShareNone = cFile::openShareNone;
constexpr std::uint32_t kShareRead = cFile::openShareRead;
constexpr std::uint32_t kShareWrite = cFile::openShareWrite;
constexpr std::uint32_t kShareReadWrite = cFile::openShareReadWrite;
constexpr std::uint32_t kShareBitsZero = 0x0000;  // share bits 0: none
// The share values past the named ones, which share nothing.
constexpr std::uint32_t kShareValue5 = 0x0050;
constexpr std::uint32_t kShareValue6 = 0x0060;
constexpr std::uint32_t kShareValue7 = 0x0070;
constexpr std::uint32_t kKeepExisting = cFile::openKeepExisting;

// Two opens of one file and whether the second gets in.
const ShareCase kShareCases[] = {
    // two readers sharing reading
    {kKeepExisting | kShareRead | kRead, kShareRead | kRead, true},
    // the reader denies writers
    {kKeepExisting | kShareRead | kRead, kShareRead | kWrite, false},
    {kKeepExisting | kShareRead | kRead, kShareRead | kReadWrite, false},
    // a writer's open is not shared by "share read"
    {kShareRead | kWrite, kShareRead | kRead, false},
    // writers sharing read and write
    {kShareReadWrite | kWrite, kShareReadWrite | kWrite, true},
    {kShareReadWrite | kReadWrite, kShareReadWrite | kRead, true},
    // "share write" lets a writer in, but not a reader
    {kShareWrite | kRead, kShareReadWrite | kWrite, true},
    {kShareWrite | kRead, kShareReadWrite | kRead, false},
    // share none, and the share values that mean none
    {kShareNone | kRead, kShareReadWrite | kRead, false},
    {kShareBitsZero | kRead, kShareReadWrite | kRead, false},
    {kShareValue5 | kRead, kShareReadWrite | kRead, false},
    {kShareValue6 | kRead, kShareReadWrite | kRead, false},
    {kShareValue7 | kRead, kShareReadWrite | kRead, false},
    // the new open denies what the first holds
    {kShareReadWrite | kRead, kShareNone | kRead, false},
    // an open without access takes no part
    {kShareNone | kRead, kShareReadWrite | kNoAccess, true},
    {kShareNone | kNoAccess, kShareNone | kRead, true},
};

TEST_F(cFileTest, ShareModesApplyBetweenOpensOfTheSameFile) {
    for (const ShareCase& c : kShareCases) {
        cFile first(data.c_str(), c.first);
        cFile second;
        EXPECT_EQ(second.Open(data.c_str(), c.second, false), c.secondOpens)
            << std::hex << "first 0x" << c.first << " second 0x" << c.second;
    }
    // After the first open is closed the file is free again.
    { cFile first(data.c_str(), kShareNone | kRead); }
    cFile again(data.c_str(), kShareNone | kRead);
}

#ifndef _WIN32
// Another program's write lock over the whole file keeps an open that only
// reads from placing the markers other processes see; the open goes ahead
// without them, and once the lock is gone only the process's own table
// stands between it and a second open of the process. The table's verdicts
// are the same as with the markers. (An open that writes is refused outright
// while such a lock is there.)
TEST_F(cFileTest, ShareModesHoldWithinTheProcessWhereNoMarkerCouldBePlaced) {
    for (const ShareCase& c : kShareCases) {
        const int foreign = open(data.c_str(), O_RDWR | O_CLOEXEC);
        ASSERT_GE(foreign, 0);
        struct flock whole {};
        whole.l_type = F_WRLCK;
        whole.l_whence = SEEK_SET;
        ASSERT_EQ(fcntl(foreign, F_SETLK, &whole), 0);
        cFile first;
        const bool firstOpens = first.Open(data.c_str(), c.first, false);
        whole.l_type = F_UNLCK;
        ASSERT_EQ(fcntl(foreign, F_SETLK, &whole), 0);
        close(foreign);
        if ((c.first & 3u) == kRead) {
            ASSERT_TRUE(firstOpens) << std::hex << "first 0x" << c.first;
        }
        if (!firstOpens) {
            continue;  // a writer, refused by the lock it cannot see behind
        }
        cFile second;
        EXPECT_EQ(second.Open(data.c_str(), c.second, false), c.secondOpens)
            << std::hex << "first 0x" << c.first << " second 0x" << c.second;
    }
}
#endif

TEST_F(cFileTest, RefusedCreateLeavesTheHeldFileIntact) {
    const std::vector<std::uint8_t> before = ReadBytes(data);
    cFile input(data.c_str(), kInputFlags);
    std::vector<std::string> names = {data, dir.File("./data.bin")};
    std::error_code linkError;
    fs::create_hard_link(data, dir.File("hard.bin"), linkError);
    if (!linkError) {
        names.push_back(dir.File("hard.bin"));
    }
    fs::create_symlink(data, dir.File("soft.bin"), linkError);
    if (!linkError) {
        names.push_back(dir.File("soft.bin"));
    }
    for (const std::string& name : names) {
        cFile output;
        EXPECT_THROW(output.Open(name.c_str(), kOutputFlags, true), cFileException) << name;
        EXPECT_EQ(ReadBytes(data), before) << name;
    }
}

TEST_F(cFileTest, DirectoryCannotBeOpened) {
    cFile file;
    EXPECT_FALSE(file.Open(dir.Path().string().c_str(), kInputFlags, false));
    EXPECT_FALSE(file.Open(dir.Path().string().c_str(), kOutputFlags, false));
}

TEST_F(cFileTest, DuplicateSharesTheFileButNotThePath) {
    cFile file(data.c_str(), cFile::openReadWrite);
    cFile* copy = file.Duplicate();
    EXPECT_EQ(copy->GetFullPath(), "");
    EXPECT_NE(copy->GetHandle(), file.GetHandle());
    copy->Seek(0, cFile::seekEnd);
    copy->Write("X", 1);
    EXPECT_EQ(file.GetLength(), 11u);
    delete copy;  // owned like the source: closes its own handle only
    EXPECT_EQ(file.GetLength(), 11u);

    // A copy of an attached, unowned file does not own its handle either: it
    // is closed here by hand.
    cFile attached(file.GetHandle());
    cFile* unowned = attached.Duplicate();
    const os::FileHandle handle = unowned->GetHandle();
    delete unowned;
    cFile closer(handle);
    closer.Close();  // still open, so this close succeeds
}

TEST_F(cFileTest, AttachedHandleStaysOpenAfterDestruction) {
    cFile file(data.c_str(), kInputFlags);
    { cFile attached(file.GetHandle()); }
    EXPECT_EQ(file.GetLength(), 10u);
}

TEST_F(cFileTest, LocksAreExclusiveBetweenOpens) {
    cFile one(data.c_str(), cFile::openReadWrite | cFile::openShareReadWrite);
    cFile two(data.c_str(), cFile::openReadWrite | cFile::openShareReadWrite);
    one.Lock(0, 10);
    EXPECT_THROW(two.Lock(5, 10), cFileException);
    two.Lock(20, 5);  // beyond the end of the file is fine
    one.Unlock(0, 10);
    two.Lock(5, 10);
    two.Unlock(5, 10);
    two.Unlock(20, 5);
}

TEST_F(cFileTest, NamesAndTitles) {
    cFile file(data.c_str(), kInputFlags);
    EXPECT_EQ(file.GetFileName(), "data.bin");
    EXPECT_FALSE(file.GetFileTitle().empty());
    EXPECT_EQ(file.GetFileTitle().substr(0, 4), "data");  // the extension may be left out
    file.SetFullPath("anything at all");
    EXPECT_EQ(file.GetFullPath(), "anything at all");
    EXPECT_EQ(file.GetLength(), 10u);  // the handle is untouched

    cFile closed;
    EXPECT_EQ(closed.GetFileName(), "");
    EXPECT_EQ(closed.GetFileTitle(), "");
}

// The length is asked with 32-bit seeks; past 32 bits the seek to the end
// fails (under Wine too, whose SetFilePointer moves there) and the position
// stays where it was.
TEST_F(cFileTest, LengthOfFourGibibytesOrMoreRaises) {
    const std::string big = dir.File("big.bin");
    WriteBytes(big, {1});
    std::error_code error;
    fs::resize_file(big, (std::uintmax_t{1} << 32) + 5, error);  // sparse on the usual file systems
    if (error) {
        GTEST_SKIP() << "cannot make a 4 GiB sparse file here: " << error.message();
    }
    cFile file(big.c_str(), kInputFlags);
    EXPECT_THROW(file.GetLength(), cFileException);
    EXPECT_EQ(file.GetPosition(), 0u);
    file.Seek(7, cFile::seekBegin);
    EXPECT_THROW(file.Seek(-2, cFile::seekEnd), cFileException);
    EXPECT_EQ(file.GetPosition(), 7u);
}

TEST_F(cFileTest, FailedCloseRaisesFromTheDestructor) {
    // Closing the handle behind the owner's back frees its number, and the
    // system hands a free number to the next handle made. The first throw
    // of a program makes one on Windows (the runtime's own event), so throw
    // once before, or the owner's close would close that event instead.
    try {
        throw 0;
    } catch (int) {
    }
    auto* file = new cFile(data.c_str(), kInputFlags);
    {
        cFile alias(file->GetHandle());
        alias.Close();  // the owner's handle is now gone
    }
    try {
        delete file;
        FAIL() << "the failed close was not reported";
    } catch (const cFileException& e) {
        const std::string head = "\"" + ExpectedFullPath(data) + "\"\n 0x";
        EXPECT_EQ(std::string(e.what()).substr(0, head.size()), head);
    }
}

TEST_F(cFileTest, FailedCloseDuringUnwindingDoesNotEndTheProgram) {
    try {
        cFile file(data.c_str(), kInputFlags);
        {
            cFile alias(file.GetHandle());
            alias.Close();
        }
        throw std::runtime_error("first");
    } catch (const std::runtime_error& e) {
        EXPECT_STREQ(e.what(), "first");  // the first exception arrives, not std::terminate
    }
}

// Runs a body in its destructor, and records whether that body's own
// cFileException reached it.
class ReleasesInItsDestructor {
public:
    explicit ReleasesInItsDestructor(std::function<void()> body, bool& caught)
        : body_(std::move(body)), caught_(caught) {}
    ~ReleasesInItsDestructor() {
        try {
            body_();
        } catch (const cFileException&) {
            caught_ = true;
        }
    }
    ReleasesInItsDestructor(const ReleasesInItsDestructor&) = delete;
    ReleasesInItsDestructor& operator=(const ReleasesInItsDestructor&) = delete;

private:
    std::function<void()> body_;
    bool& caught_;
};

TEST_F(cFileTest, FileMadeDuringUnwindingStillRaisesItsOwnFailedClose) {
    // An object made and destroyed inside a destructor that runs while an
    // exception unwinds is not part of that unwinding: its failed close
    // must still raise, and the code around it can catch it.
    try {
        throw 0;  // see FailedCloseRaisesFromTheDestructor
    } catch (int) {
    }
    bool caught = false;
    try {
        ReleasesInItsDestructor releaser(
            [this] {
                cFile file(data.c_str(), kInputFlags);
                cFile alias(file.GetHandle());
                alias.Close();  // file's own close will now fail
            },
            caught);
        throw std::runtime_error("first");
    } catch (const std::runtime_error& e) {
        EXPECT_STREQ(e.what(), "first");
    }
    EXPECT_TRUE(caught) << "the close failure of an object made during unwinding was swallowed";
}

#ifndef _WIN32
// Whether another process can open the file under flags: a fresh program
// that tries and tells by its exit status.
bool AnotherProcessOpens(const std::string& path, std::uint32_t flags) {
    char flagText[16];
    std::snprintf(flagText, sizeof flagText, "%x", static_cast<unsigned>(flags));
    const char* command[] = {QUORVEX_TRY_OPEN_COMMAND, path.c_str(), flagText, nullptr};
    const pid_t child = fork();
    if (child == 0) {
        execv(command[0], const_cast<char* const*>(command));
        _exit(3);
    }
    int status = 0;
    waitpid(child, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) <= 1) << "the helper did not run";
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

TEST_F(cFileTest, ClosingOneOpenKeepsTheOtherOpensClaimAgainstOtherProcesses) {
    // Where share modes rest on classic locks, closing any descriptor of a
    // file drops all of the process's locks on it; the other open must still
    // keep writers out. The same holds when the two opens are duplicates or
    // a mapping's, and for an open without access.
    EXPECT_TRUE(AnotherProcessOpens(data, kOutputFlags)) << "the file is held before the test";
    cFile input(data.c_str(), kInputFlags);
    EXPECT_FALSE(AnotherProcessOpens(data, kOutputFlags));
    {
        cFile second(data.c_str(), kInputFlags);
        cFile none(data.c_str(), 0x0003);
    }
    EXPECT_FALSE(AnotherProcessOpens(data, kOutputFlags))
        << "closing another open dropped the claim";
    EXPECT_TRUE(AnotherProcessOpens(data, kInputFlags)) << "readers share the file";
    {
        cFile refused;
        EXPECT_FALSE(refused.Open(data.c_str(), kOutputFlags, false));
    }
    EXPECT_FALSE(AnotherProcessOpens(data, kOutputFlags)) << "a refused open dropped the claim";
    input.Close();
    EXPECT_TRUE(AnotherProcessOpens(data, kOutputFlags)) << "the last close kept the file held";
}

// A child process that holds one byte of the intent markers of a file, as a
// process in the middle of its own claim does, until it is let go.
class ClaimInProgress {
public:
    explicit ClaimInProgress(const std::string& path) {
        int ready[2];
        if (pipe(ready) != 0 || pipe(hold_) != 0) {
            return;
        }
        child_ = fork();
        if (child_ == 0) {
            // Only async-signal-safe calls in the child of a test process.
            close(hold_[1]);
            struct flock lock {};
            lock.l_type = F_WRLCK;
            lock.l_whence = SEEK_SET;
            lock.l_start = static_cast<off_t>(0x7FFF000000000000LL + 4 * 4096);  // the intent run
            lock.l_len = 1;
            const int fd = open(path.c_str(), O_RDWR);
            const char held = fd >= 0 && fcntl(fd, F_SETLK, &lock) == 0 ? 'y' : 'n';
            if (write(ready[1], &held, 1) != 1) {
                _exit(2);
            }
            char end = 0;
            while (read(hold_[0], &end, 1) > 0) {
            }
            _exit(0);
        }
        close(ready[1]);
        close(hold_[0]);
        char held = 'n';
        held_ = read(ready[0], &held, 1) == 1 && held == 'y';
        close(ready[0]);
    }
    ~ClaimInProgress() {
        Release();
        if (child_ > 0) {
            waitpid(child_, nullptr, 0);
        }
    }
    ClaimInProgress(const ClaimInProgress&) = delete;
    ClaimInProgress& operator=(const ClaimInProgress&) = delete;

    bool Held() const { return held_; }
    // Lets the child end, and its lock with it.
    void Release() {
        if (hold_[1] >= 0) {
            close(hold_[1]);
            hold_[1] = -1;
        }
    }

private:
    int hold_[2] = {-1, -1};
    pid_t child_ = -1;
    bool held_ = false;
};

TEST_F(cFileTest, OpensBackingOffFromAnotherClaimHoldUpNoOtherThread) {
    // Two opens of this process that exclude each other meet another
    // process's claim in progress: they back off and try again, the later
    // one waiting for the earlier one's claim rather than being refused by a
    // claim that may yet fail. Meanwhile the process's other threads go on
    // using the layer: none of their calls waits for a back-off.
    using Clock = std::chrono::steady_clock;
    using std::chrono::milliseconds;
    const std::string other = dir.File("other.bin");
    WriteBytes(other, {1, 2, 3});
    cFile steady(other.c_str(), kInputFlags);
    struct Outcome {
        bool opened = false;
        std::uint32_t error = 0;
        Clock::duration took{};
    };
    for (const bool early : {true, false}) {
        SCOPED_TRACE(early ? "the claim ends while both back off"
                           : "the claim ends as one gives up");
        ClaimInProgress claim(data);
        ASSERT_TRUE(claim.Held());
        cFile files[2];
        Outcome outcomes[2];
        std::atomic<int> first{-1};
        std::atomic<int> finished{0};
        const auto open = [&](int i, std::uint32_t flags) {
            const Clock::time_point start = Clock::now();
            outcomes[i].opened = files[i].Open(data.c_str(), flags, false);
            outcomes[i].error = os::LastError();
            outcomes[i].took = Clock::now() - start;
            int none = -1;
            first.compare_exchange_strong(none, i);
            ++finished;
        };
        const Clock::time_point start = Clock::now();
        std::thread reader(open, 0, kInputFlags);
        std::this_thread::sleep_for(milliseconds(200));
        std::thread writer(open, 1, kOutputFlags);
        Clock::duration longest{};
        while (finished < 2) {
            if (early ? Clock::now() - start > milliseconds(600) : first >= 0) {
                claim.Release();
            }
            const Clock::time_point before = Clock::now();
            steady.Seek(0, 0);  // a call that takes the layer's lock
            longest = std::max(longest, Clock::now() - before);
            std::this_thread::sleep_for(milliseconds(1));
        }
        reader.join();
        writer.join();
        EXPECT_LT(std::chrono::duration_cast<milliseconds>(longest).count(), 500)
            << "a call waited for the back-off of another thread's open";
        EXPECT_NE(outcomes[0].opened, outcomes[1].opened) << "the two opens exclude each other";
        const Outcome& refused = outcomes[0].opened ? outcomes[1] : outcomes[0];
        EXPECT_EQ(refused.error, static_cast<std::uint32_t>(EBUSY));
        if (!early) {
            // The first to end gave up as busy after backing off; the other
            // had waited for it, and opened once the claim had ended.
            EXPECT_FALSE(outcomes[first].opened);
            EXPECT_GT(std::chrono::duration_cast<milliseconds>(outcomes[first].took).count(), 1000);
        }
    }
}
#endif

}  // namespace
