// The snapshot walk over snapshots built here byte by byte: the layouts VICE
// writes, and the files it must refuse.

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

#include "MadeFiles.h"
#include "MemoryFile.h"
#include "OriginSwitch.h"
#include "formats/ViceSnapshot.h"

namespace {

using made::LittleEndian32;
using made::Name;

// The chain of modules starts at 37 without the version block and at 58 ($3a) with it; the offsets
// expected below are counted from there.
std::string Header(const std::string& machine, bool versionBlock = true) {
    return made::ViceHeader(machine, versionBlock);
}

// `total` is the number of bytes built, the 22-byte module header included, while `declared` is
// what the size field says. Keeping them apart lets a case give a size that does not match its
// bytes.
std::string Module(const std::string& name, std::uint32_t total, std::uint32_t declared) {
    return made::ViceModule(name, total, declared);
}

std::string Module(const std::string& name, std::uint32_t total) {
    return made::ViceModule(name, total);
}

// C64MEM as VICE writes it: port bytes, EXROM, GAME, RAM, then further state.
constexpr std::uint32_t kMemory = 22 + 4 + 0x10000 + 271;

// The walk promises to read only inside the file; a read outside it fails
// the test.
RamLocation Find(const std::string& bytes) {
    cMemoryFile file(bytes);
    RamLocation found = FindSnapshotRam(file.Source());
    EXPECT_FALSE(file.ReadPastEnd()) << "a read past the end of a file of " << bytes.size();
    return found;
}

// The expected offset is the sum of what precedes the RAM: the file header, the modules before the
// memory module, that module's 22-byte header and the state ahead of the RAM, 4 bytes in C64MEM or
// 11 in C128MEM. For x64sc that is 58 + 125 + 22 + 4 = 209, or $d1; without a version block it is
// 37 + 65 + 26 = 128, or $80.
TEST(ViceSnapshot, FindsTheRamInTheLayoutsViceWrites) {
    struct Case {
        const char* what;
        std::string bytes;
        std::uint32_t ramOffset;
    };
    // PAD is sized so that the 58 bytes before it and C64MEM's first 26 bring the RAM to exactly
    // $ffff, then to $10000; the walk must report both, as the limit of /o is not its concern.
    // Module names must match whole, and the machine decides which name counts.
    const Case cases[] = {
        {"x64sc 3.10: version block, MAINCPU of 125 bytes",
         Header("C64SC") + Module("MAINCPU", 125) + Module("C64MEM", kMemory) + Module("CIA1", 60),
         0xD1},
        {"x64 3.8", Header("C64") + Module("MAINCPU", 93) + Module("C64MEM", kMemory), 0xB1},
        {"x64 before 3.0: no version block",
         Header("C64", false) + Module("MAINCPU", 65) + Module("C64MEM", kMemory) +
             Module("CIA2", 40),
         0x80},
        {"a C64MEMHACKS before C64MEM is another module",
         Header("C64SC") + Module("C64MEMHACKS", 30) + Module("C64MEM", kMemory) +
             Module("C64MEMHACKS", 30),
         58 + 30 + 26},
        {"C64MEM first, smallest possible", Header("C64") + Module("C64MEM", 22 + 4 + 0x10000),
         58 + 26},
        {"RAM at the last offset /o reaches",
         Header("C64SC") + Module("PAD", 0xFFFF - 26 - 58) + Module("C64MEM", kMemory), 0xFFFF},
        {"RAM beyond what /o reaches, which only quorvex-origin refuses",
         Header("C64SC") + Module("PAD", 0x10000 - 26 - 58) + Module("C64MEM", kMemory), 0x10000},
        {"x128: C128MEM's bank 0 after the MMU's 11 registers",
         Header("C128") + Module("MAINCPU", 101) + Module("C128MEM", 22 + 11 + 4 * 0x10000) +
             Module("CIA1", 60),
         58 + 101 + 33},
        {"x128: a C64MEM in it is another module",
         Header("C128") + Module("C64MEM", kMemory) + Module("C128MEM", 22 + 11 + 0x10000),
         58 + kMemory + 33},
    };
    for (const Case& c : cases) {
        const RamLocation origin = Find(c.bytes);
        EXPECT_TRUE(origin.Found()) << c.what << ": " << origin.reason;
        EXPECT_EQ(origin.ramOffset, c.ramOffset) << c.what;
        EXPECT_EQ(origin.reason, "") << c.what;
        // The machine is the header's; a C128's RAM is its bank 0.
        const std::string machine = c.bytes.substr(21, c.bytes.find('\0', 21) - 21);
        // The expected name is cut from the bytes themselves: it starts at offset 21 and runs to
        // the next NUL.
        EXPECT_EQ(origin.machine, machine) << c.what;
        EXPECT_EQ(origin.bankZero, machine == "C128") << c.what;
    }
}

TEST(ViceSnapshot, RefusesWithTheReason) {
    const std::string chain = Module("MAINCPU", 125) + Module("C64MEM", kMemory);
    // Valid as it stands, so a case that cuts or extends it is refused for that change alone.
    // MAINCPU lies at $3a, C64MEM at $b7, and the end is at 58 + 125 + 65833 = 66016, or $101e0.
    const std::string good = Header("C64SC") + chain;
    struct Case {
        const char* what;
        std::string bytes;
        const char* reason;
    };
    // A size of $ffffffff must count as past the end: added to 58 in 32 bits it would wrap to 57,
    // a step backwards. A size of 0 would keep the walk on the same module for ever. Declaring 126
    // for MAINCPU's 125 bytes puts the next header at $b8, one byte into "C64MEM". Strings with a
    // NUL inside are given with their length, or they would end at it.
    const Case cases[] = {
        {"an empty file", "", "not a VICE snapshot (the file is shorter"},
        {"a raw memory dump", std::string(0x10000, '\x20'),
         "not a VICE snapshot (no \"VICE Snapshot File\" header)"},
        {"the magic without its 0x1A", "VICE Snapshot File " + chain, "not a VICE snapshot"},
        {"a header cut short", good.substr(0, 30), "snapshot cut short in its header"},
        {"a version block cut short", good.substr(0, 37 + 13 + 5),
         "snapshot cut short in its version block"},
        {"a VIC-20 snapshot", Header("VIC20") + chain,
         "snapshot of a \"VIC20\", not of a C64 or C128 (VICE's x64, x64sc or x128)"},
        {"a C128 snapshot with a C64's memory module", Header("C128") + chain,
         "no C128MEM module in the snapshot"},
        {"a C128MEM too small for bank 0", Header("C128") + Module("C128MEM", 22 + 11 + 0xFFFF),
         "module \"C128MEM\" at $3a is too small (65568 bytes) to hold 64 KiB of RAM"},
        {"a machine name that only starts with C64", Header("C64DTV") + chain,
         "snapshot of a \"C64DTV\""},
        {"a machine name with bytes after its NUL", Header(std::string("C64\0X", 5)) + chain,
         "snapshot of a \"C64\", not of a C64"},
        {"a snapshot cut short inside C64MEM", good.substr(0, good.size() - 100),
         "broken module chain: module \"C64MEM\" at $b7 gives a size of 65833 bytes, past the "
         "end of the file"},
        {"a snapshot cut short inside a module header", good + Module("CIA1", 60).substr(0, 21),
         "broken module chain: 21 bytes at $101e0 are too few for a module header"},
        {"a size that runs one byte past the end",
         Header("C64SC") + Module("C64MEM", kMemory, kMemory + 1),
         "broken module chain: module \"C64MEM\" at $3a gives a size of 65834 bytes, past the "
         "end of the file"},
        {"a size that steps into the middle of the next module",
         Header("C64SC") + Module("MAINCPU", 125, 126) + Module("C64MEM", kMemory),
         "broken module chain: module \"64MEM\" at $b8"},
        {"a size that runs far past the end",
         Header("C64SC") + Module("MAINCPU", 125, 0xFFFFFFFF) + Module("C64MEM", kMemory),
         "gives a size of 4294967295 bytes, past the end of the file"},
        {"a size smaller than the module header",
         Header("C64SC") + Module("MAINCPU", 22, 0) + chain,
         "module \"MAINCPU\" at $3a gives a size of 0 bytes, less than its header"},
        {"no C64MEM", Header("C64SC") + Module("MAINCPU", 125) + Module("C64MEMHACKS", kMemory),
         "no C64MEM module in the snapshot"},
        {"a C64MEM name with bytes after its NUL",
         Header("C64SC") + Module(std::string("C64MEM\0\0X", 9), kMemory),
         "no C64MEM module in the snapshot"},
        {"no module at all", Header("C64SC"), "no C64MEM module in the snapshot"},
        {"a C64MEM too small for the RAM",
         Header("C64SC") + Module("C64MEM", 22 + 4 + 0xFFFF) + Module("CIA1", 60),
         "module \"C64MEM\" at $3a is too small (65561 bytes) to hold 64 KiB of RAM"},
    };
    for (const Case& c : cases) {
        const RamLocation origin = Find(c.bytes);
        EXPECT_FALSE(origin.Found()) << c.what;
        EXPECT_NE(origin.reason.find(c.reason), std::string::npos)
            << c.what << ": the reason is \"" << origin.reason << "\"";
        // The reason has to stay on one line, even where it quotes a name taken from the file.
        EXPECT_EQ(origin.reason.find('\n'), std::string::npos) << c.what;
    }
}

TEST(ViceSnapshot, RefusesAFileWhoseReadsFail) {
    // A file measured longer than its reads deliver (cut short after it was
    // measured): the read that fails ends the walk, in the header, the
    // version block or the chain.
    const std::string good = Header("C64SC") + Module("MAINCPU", 125) + Module("C64MEM", kMemory);
    // The header ends at 37, the version block at 58, and C64MEM's own header spans 183 to 204. So
    // 0 bytes stop the walk at its start, 40 in the version block and 200 in the second module's
    // header.
    for (const std::size_t delivered : {std::size_t{0}, std::size_t{40}, std::size_t{200}}) {
        cMemoryFile file(good);
        file.CutTo(delivered);
        const RamLocation origin = FindSnapshotRam(file.Source());
        EXPECT_FALSE(origin.Found()) << delivered;
        // A failed read has its own reason, distinct from the "cut short" texts, because by its
        // measured size the file is whole.
        EXPECT_EQ(origin.reason, "cannot read the file") << delivered;
    }
}

TEST(OriginSwitch, IsLowercaseHexadecimalWithoutLeadingZeros) {
    EXPECT_EQ(OriginSwitch(0xD1), "/o:d1");
    EXPECT_EQ(OriginSwitch(0x80), "/o:80");
    // Dropping leading zeros must leave the last digit, or offset 0 would give a switch without a
    // value.
    EXPECT_EQ(OriginSwitch(0x0), "/o:0");
    EXPECT_EQ(OriginSwitch(0xABCD), "/o:abcd");
    // The largest offset the switch takes; the walk can return $10000, one more.
    EXPECT_EQ(OriginSwitch(kMaxOrigin), "/o:ffff");
}

}  // namespace
