#include <gtest/gtest.h>

#include <csignal>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "GuardMappedAccess.h"
#include "OsFile.h"
#include "TempDir.h"
#include "cFile.h"
#include "cFileMapping.h"
#include "cMappedView.h"

namespace fs = std::filesystem;

namespace {

constexpr std::uint32_t kReadShared = 0x2040;       // read, share read and write, open existing
constexpr std::uint32_t kReadWriteShared = 0x3042;  // read-write, share read and write, open always
constexpr std::uint32_t kSize = 3 * 65536;

// What a guarded work reads or writes, and how far it got.
struct Touch {
    volatile std::uint8_t* bytes;
    bool write;
    std::uint32_t done = 0;  // bytes touched
    std::uint32_t sum = 0;
};

void TouchAll(void* context) noexcept {
    auto& touch = *static_cast<Touch*>(context);
    for (std::uint32_t i = 0; i < kSize; i += 512) {
        if (touch.write) {
            touch.bytes[i] = 0x5A;
        } else {
            touch.sum += touch.bytes[i];
        }
        touch.done = i + 512;
    }
}

// A file of kSize bytes mapped through a view, read-only or writable, whose
// file can be cut short under the view.
class MappedFile {
public:
    MappedFile(const std::string& name, bool writable)
        : name_(name),
          file_(Prepare(name), writable ? kReadWriteShared : kReadShared),
          mapping_(file_, writable ? kPageReadWrite : kPageReadOnly),
          view_(mapping_, writable ? kFileMapAllAccess : kFileMapRead, 0, 0) {}

    const cMappedView& View() const { return view_; }
    volatile std::uint8_t* Bytes() const { return static_cast<std::uint8_t*>(view_.GetBase()); }
    void CutTo(std::uintmax_t size) const { fs::resize_file(name_, size); }

private:
    static const char* Prepare(const std::string& name) {
        WriteBytes(name, std::vector<std::uint8_t>(kSize, 1));
        return name.c_str();
    }

    std::string name_;
    cFile file_;
    cFileMapping mapping_;
    cMappedView view_;
};

// QEMU's user-mode emulator (a cross build's tests) does not hand a guest the
// SIGBUS of a mapped file cut short: it retries the access for ever.
#ifdef QUORVEX_TESTS_UNDER_EMULATOR
#define SKIP_WHERE_FAULTS_ARE_NOT_EMULATED() \
    GTEST_SKIP() << "page faults on mapped files are not emulated"
#else
#define SKIP_WHERE_FAULTS_ARE_NOT_EMULATED() static_cast<void>(0)
#endif

class GuardTest : public ::testing::Test {
protected:
    TempDir dir;
};

TEST_F(GuardTest, WorkThatMeetsNoFaultRunsToItsEnd) {
    const MappedFile input(dir.File("in.bin"), false);
    const MappedFile output(dir.File("out.bin"), true);
    Touch read{input.Bytes(), false};
    EXPECT_EQ(GuardMappedAccess({&input.View(), &output.View()}, TouchAll, &read), nullptr);
    EXPECT_EQ(read.done, kSize);
    EXPECT_EQ(read.sum, kSize / 512);
    Touch write{output.Bytes(), true};
    EXPECT_EQ(GuardMappedAccess({&input.View(), &output.View()}, TouchAll, &write), nullptr);
    EXPECT_EQ(write.done, kSize);
}

// A store to a read-only view faults at once on every system (POSIX: SIGSEGV
// inside the view; Windows: an access violation inside it, as Wine also
// reports the host's SIGBUS of a view whose file was cut short or could not
// be written): the guard ends the work at that store, names the view, and
// the program carries on.
TEST_F(GuardTest, AStoreToAReadOnlyGuardedViewEndsTheWorkAndNamesTheView) {
    SKIP_WHERE_FAULTS_ARE_NOT_EMULATED();
    const MappedFile input(dir.File("in.bin"), false);
    const MappedFile output(dir.File("out.bin"), true);
    for (int round = 0; round < 2; ++round) {  // a second guard after a caught fault
        Touch store{input.Bytes(), true};
        EXPECT_EQ(GuardMappedAccess({&output.View(), &input.View()}, TouchAll, &store),
                  &input.View());
        EXPECT_EQ(store.done, 0u) << "the work went on past the faulting store";
        Touch read{input.Bytes(), false};
        EXPECT_EQ(GuardMappedAccess({&output.View(), &input.View()}, TouchAll, &read), nullptr);
        EXPECT_EQ(read.sum, kSize / 512) << "the view's bytes changed";
    }
}

// A guard inside a guard would overwrite the place the first one jumps back
// to: the platform layer refuses it.
void GuardAgain(void* context) noexcept {
    std::size_t faulted = 0;
    *static_cast<bool*>(context) = os::RunGuarded(
        nullptr, 0, [](void*) noexcept {}, nullptr, &faulted);
}

TEST_F(GuardTest, OneGuardAtATime) {
#ifdef _WIN32
    constexpr std::uint32_t kBusy = 170;  // ERROR_BUSY
#else
    constexpr std::uint32_t kBusy = EBUSY;
#endif
    const MappedFile input(dir.File("in.bin"), false);
    bool inner = true;
    EXPECT_EQ(GuardMappedAccess({&input.View()}, GuardAgain, &inner), nullptr);
    EXPECT_FALSE(inner);
    EXPECT_EQ(os::LastError(), kBusy);
}

#ifndef _WIN32  // Windows refuses to cut short a file with a mapped view

// The work stops at the first page past the new end of the file (64 KiB, a
// page boundary everywhere), and the guard names the view it belongs to; the
// program carries on.
TEST_F(GuardTest, AFaultOnAGuardedViewEndsTheWorkAndNamesTheView) {
    SKIP_WHERE_FAULTS_ARE_NOT_EMULATED();
    for (const bool write : {false, true}) {
        const MappedFile input(dir.File("in.bin"), false);
        const MappedFile output(dir.File("out.bin"), true);
        const MappedFile& cut = write ? output : input;
        cut.CutTo(65536);
        Touch touch{cut.Bytes(), write};
        EXPECT_EQ(GuardMappedAccess({&input.View(), &output.View()}, TouchAll, &touch), &cut.View())
            << (write ? "writing" : "reading");
        EXPECT_EQ(touch.done, 65536u) << "the work did not stop at the first page past the end";
    }
}

// The signals that reached a program's own handlers.
volatile std::sig_atomic_t busSeen = 0;
volatile std::sig_atomic_t segvSeen = 0;
void CountBus(int /*signal*/) { busSeen = busSeen + 1; }
void CountSegv(int /*signal*/) { segvSeen = segvSeen + 1; }

// After guarded works, one that ran to its end and one that faulted, a
// signal that is not the guard's reaches the handlers the program had, and
// one the program installs between two guards is kept as well.
TEST_F(GuardTest, SignalsThatAreNotTheGuardsReachTheProgramsHandlers) {
    SKIP_WHERE_FAULTS_ARE_NOT_EMULATED();
    const auto bus = std::signal(SIGBUS, CountBus);
    const auto segv = std::signal(SIGSEGV, CountSegv);
    busSeen = 0;
    segvSeen = 0;
    {
        const MappedFile input(dir.File("in.bin"), false);
        Touch ends{input.Bytes(), false};
        EXPECT_EQ(GuardMappedAccess({&input.View()}, TouchAll, &ends), nullptr);
        input.CutTo(0);
        Touch faults{input.Bytes(), false};
        EXPECT_EQ(GuardMappedAccess({&input.View()}, TouchAll, &faults), &input.View());
    }
    EXPECT_EQ(std::raise(SIGBUS), 0);
    EXPECT_EQ(std::raise(SIGSEGV), 0);
    EXPECT_EQ(busSeen, 1);
    EXPECT_EQ(segvSeen, 1);

    // The program's handler, set again after the guard took the signal.
    std::signal(SIGBUS, CountBus);
    {
        const MappedFile input(dir.File("in.bin"), false);
        Touch ends{input.Bytes(), false};
        EXPECT_EQ(GuardMappedAccess({&input.View()}, TouchAll, &ends), nullptr);
    }
    EXPECT_EQ(std::raise(SIGBUS), 0);
    EXPECT_EQ(busSeen, 2);
    std::signal(SIGBUS, bus);
    std::signal(SIGSEGV, segv);
}

// A fault the guard does not own, in a work of its own.
void TouchOther(void* context) noexcept { TouchAll(context); }

void RaiseBus(void* /*context*/) noexcept { std::raise(SIGBUS); }

#endif

// Faults the guard does not own end the process as they would without it:
// a store to a read-only view that the guard does not watch, and on POSIX a
// fault on a view cut short that it does not watch and a SIGBUS sent by
// raise.
using GuardDeathTest = GuardTest;

TEST_F(GuardDeathTest, OtherFaultsStillEndTheProcess) {
    SKIP_WHERE_FAULTS_ARE_NOT_EMULATED();
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    const auto storeToAnUnguardedView = [this] {
        const MappedFile guarded(dir.File("in.bin"), false);
        const MappedFile other(dir.File("other.bin"), false);
        Touch touch{other.Bytes(), true};
        GuardMappedAccess({&guarded.View()}, TouchAll, &touch);
    };
    EXPECT_DEATH(storeToAnUnguardedView(), "");
#ifndef _WIN32
    const auto faultOnAnUnguardedView = [this] {
        const MappedFile guarded(dir.File("in.bin"), false);
        const MappedFile other(dir.File("other.bin"), false);
        other.CutTo(0);
        Touch touch{other.Bytes(), false};
        GuardMappedAccess({&guarded.View()}, TouchOther, &touch);
    };
    EXPECT_DEATH(faultOnAnUnguardedView(), "");
    const auto sentSignal = [this] {
        const MappedFile guarded(dir.File("in.bin"), false);
        GuardMappedAccess({&guarded.View()}, RaiseBus, nullptr);
    };
    EXPECT_DEATH(sentSignal(), "");
#endif
}

}  // namespace
