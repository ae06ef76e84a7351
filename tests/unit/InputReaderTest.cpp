// The input reader over files made here byte by byte: each format as it is
// written, in the file and inside gzip and rzip, and the files it must
// refuse, with the reason; the reading of a raw dump, of a bomb, and the
// comparison of two readings.

#include <gtest/gtest.h>

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "ByteStream.h"
#include "InputReader.h"
#include "MadeFiles.h"
#include "MemoryFile.h"
#include "job/CaveInput.h"

namespace {

using made::Gzip;
using made::Ram;
using made::RetroArchState;
using made::Rzip;
using made::ViceSnapshot;

// The readers promise to read only inside the file; a read outside it
// fails the test.
RamLocation Read(const std::string& bytes, InputDepth depth = InputDepth::unpack) {
    // The memory file notes each read the reader asks for, so the check below can tell whether a
    // read reached beyond the bytes given. A failed check does not stop here: the location is
    // still returned and the caller's own checks run too.
    cMemoryFile file(bytes);
    RamLocation location = ReadInput(file.Source(), depth);
    EXPECT_FALSE(file.ReadPastEnd()) << "a read past the end of a file of " << bytes.size();
    return location;
}

// Turns a kind into text so that a failed EXPECT_STREQ prints the two names instead of two
// numbers. A kind without a case of its own comes out as "refused".
const char* KindName(RamLocation::Kind kind) {
    switch (kind) {
        case RamLocation::rawDump:
            return "rawDump";
        case RamLocation::ramInFile:
            return "ramInFile";
        case RamLocation::ramUnpacked:
            return "ramUnpacked";
        default:
            return "refused";
    }
}

// A file whose RAM the reader must find.
struct Found {
    const char* what;
    std::string bytes;
    // The exact text ReadingLine must give. It also picks the checks: a line that contains
    // "unpacked bytes" marks the case as a compressed file.
    std::string line;
    // Counted in the file itself when nothing is compressed, otherwise in the unpacked bytes: the
    // snapshot with its RAM at $d1 keeps $d1 inside gzip.
    std::uint64_t ramOffset;
};

// Checks each case: the line, the offset, and for compressed files the RAM
// itself, which must be made::Ram().
void ExpectFound(const std::vector<Found>& cases) {
    const std::string ram = Ram();
    for (const Found& c : cases) {
        const RamLocation contents = Read(c.bytes);
        // The expected kind is derived from the expected line, so a new compressed case needs
        // those words in its line or it is checked as RAM that lies in the file.
        const bool compressed = c.line.find("unpacked bytes") != std::string::npos;
        EXPECT_STREQ(KindName(contents.kind), compressed ? "ramUnpacked" : "ramInFile")
            << c.what << ": " << contents.reason;
        EXPECT_EQ(ReadingLine(contents), c.line) << c.what;
        EXPECT_EQ(contents.ramOffset, c.ramOffset) << c.what;
        EXPECT_EQ(contents.ramLength, 0x10000u) << c.what;
        if (compressed) {
            // Comparing inside EXPECT_TRUE keeps a mismatch from printing two 64 KiB strings.
            EXPECT_TRUE(std::string(contents.ram.begin(), contents.ram.end()) == ram) << c.what;
        } else {
            // No copy is made when the RAM can be read from the file; the offset and length are
            // then all a reading gives, which is why the next check goes back to the file's own
            // bytes.
            EXPECT_TRUE(contents.ram.empty()) << c.what;
            // The file's own bytes at the offset are the RAM.
            EXPECT_EQ(c.bytes.substr(c.ramOffset, 0x10000), ram) << c.what;
        }
    }
}

// A file the reader must refuse.
struct Refused {
    const char* what;
    std::string bytes;
    std::string name;
    // Only this much of the reason is compared, so a case may leave out the sizes and offsets that
    // follow. A reason shorter than this text fails as well.
    std::string reason;  // the start of the reason
};

void ExpectRefused(const std::vector<Refused>& cases, InputDepth depth = InputDepth::unpack) {
    for (const Refused& c : cases) {
        const RamLocation contents = Read(c.bytes, depth);
        EXPECT_STREQ(KindName(contents.kind), "refused") << c.what;
        EXPECT_EQ(contents.name, c.name) << c.what;
        EXPECT_EQ(contents.reason.substr(0, c.reason.size()), c.reason)
            << c.what << ": the reason is \"" << contents.reason << "\"";
        // The reason is set into a one-line message by RefusalLine, so a line break in it would
        // split that message.
        EXPECT_EQ(contents.reason.find('\n'), std::string::npos) << c.what;
        // The whole message is rebuilt from the name and the reason. The article is a fixed "a",
        // so every name has to read well after it.
        EXPECT_EQ(RefusalLine(contents), "!Input file is a " + c.name + " that cannot be read: " +
                                             contents.reason + " (/o:0 reads it as a raw dump)!")
            << c.what;
    }
}

// The bytes with one byte changed.
std::string Flipped(std::string bytes, std::size_t at) {
    // XOR with a value other than zero changes the byte whatever it was; the gzip method 8, for
    // one, becomes 0x5D. The string is taken by value, so the caller's bytes stay whole for the
    // next case. The index must lie inside the string.
    bytes[at] = static_cast<char>(bytes[at] ^ 0x55);
    return bytes;
}

// Two gzip members, the file cut in two at `at`.
std::string TwoMembers(const std::string& bytes, std::size_t at) {
    // Gzip allows members to follow one another, and their contents join into one stream, so the
    // reader must not take the end of the first member for the end of the data. A cut beyond the
    // end of the bytes would make substr throw.
    return Gzip(bytes.substr(0, at)) + Gzip(bytes.substr(at));
}

TEST(InputReader, ReadsARawDumpOnceFromItsStart) {
    const std::string raw = Ram();
    // A file with no known signature is a raw dump at whatever length, down to one byte. The last
    // case has VICE's signature text but closes it with 0x1B where a snapshot has 0x1A, so a near
    // match must not count.
    const std::string cases[] = {raw, raw.substr(0, 10), std::string(1, '\x2F'),
                                 std::string("VICE Snapshot File\x1B", 19) + raw};
    for (const std::string& bytes : cases) {
        cMemoryFile file(bytes);
        const RamLocation contents = ReadInput(file.Source());
        EXPECT_STREQ(KindName(contents.kind), "rawDump") << bytes.size();
        EXPECT_EQ(contents.name, "");
        // ASSERT rather than EXPECT, because the lines below index the first read and would go out
        // of bounds if there were none.
        ASSERT_EQ(file.Reads().size(), 1u) << bytes.size();
        EXPECT_EQ(file.Reads()[0].first, 0u);
        // The signature check asks for 32 bytes at most and never for more than the file has: the
        // 10-byte dump is read with a length of 10, the 64 KiB one with 32.
        EXPECT_EQ(file.Reads()[0].second, std::min<std::size_t>(bytes.size(), 32));
    }
}

TEST(InputReader, FindsTheRamOfViceSnapshots) {
    // The RAM offset follows from the chain: 58 bytes of file header, 125 of the MAINCPU module,
    // then 22 of C64MEM's module header and 4 more before the RAM, so 58 + 125 + 26 = 209 = $d1.
    const std::string x64sc = ViceSnapshot("C64SC", Ram());
    const std::string x128 = ViceSnapshot("C128", Ram());
    // Reading lines of compressed files give the size after all layers are removed, so gzip of
    // gzip must show this same number.
    const std::string x64scSize = std::to_string(x64sc.size());
    // The two-member case cuts at 32768, which leaves 32768 - 209 = 32559 bytes of the RAM in the
    // first member and the other 32977 in the second. Zeros are accepted as padding both after the
    // module chain and after the gzip stream.
    ExpectFound({
        {"x64sc", x64sc, "Reading VICE snapshot (C64SC): RAM at offset $d1", 0xD1},
        {"x64", ViceSnapshot("C64", Ram()), "Reading VICE snapshot (C64): RAM at offset $d1", 0xD1},
        {"x128", x128, "Reading VICE snapshot (C128): RAM bank 0 at offset $d8", 0xD8},
        {"gzip of x64sc", Gzip(x64sc),
         "Reading gzip-compressed VICE snapshot (C64SC): RAM at offset $d1 of " + x64scSize +
             " unpacked bytes",
         0xD1},
        {"gzip of x128", Gzip(x128),
         "Reading gzip-compressed VICE snapshot (C128): RAM bank 0 at offset $d8 of " +
             std::to_string(x128.size()) + " unpacked bytes",
         0xD8},
        {"two gzip members, cut inside the RAM", TwoMembers(x64sc, 0x8000),
         "Reading gzip-compressed VICE snapshot (C64SC): RAM at offset $d1 of " + x64scSize +
             " unpacked bytes",
         0xD1},
        {"gzip of gzip", Gzip(Gzip(x64sc)),
         "Reading gzip-compressed gzip-compressed VICE snapshot (C64SC): RAM at offset $d1 of " +
             x64scSize + " unpacked bytes",
         0xD1},
        // A core's snapshot saved alone, padded to the size the core
        // reserved, as it is inside RetroArch's container.
        {"zeros after the chain", x64sc + std::string(4000, '\0'),
         "Reading VICE snapshot (C64SC): RAM at offset $d1", 0xD1},
        {"gzip of x64sc followed by 512 zero bytes", Gzip(x64sc) + std::string(512, '\0'),
         "Reading gzip-compressed VICE snapshot (C64SC): RAM at offset $d1 of " + x64scSize +
             " unpacked bytes",
         0xD1},
        {"rzip of x64sc (a state of an older core: its data alone)", Rzip(x64sc),
         "Reading rzip-compressed VICE snapshot (C64SC): RAM at offset $d1 of " + x64scSize +
             " unpacked bytes",
         0xD1},
    });
}

TEST(InputReader, RefusesBrokenViceSnapshotsWithTheWalksReason) {
    const std::string x64sc = ViceSnapshot("C64SC", Ram());
    // C64MEM starts at 58 + 125 = 183 = $b7, the place the reason must name, and the same place is
    // named when the cut snapshot is inside gzip. Padding after the chain must be zero up to the
    // last byte: one "x" after 40 zeros refuses the file.
    ExpectRefused({
        {"cut inside C64MEM", x64sc.substr(0, 0x8000), "VICE snapshot",
         "broken module chain: module \"C64MEM\" at $b7 gives a size of"},
        {"gzip of a snapshot cut inside C64MEM", Gzip(x64sc.substr(0, 0x8000)),
         "gzip-compressed VICE snapshot",
         "broken module chain: module \"C64MEM\" at $b7 gives a size of"},
        {"another machine", made::ViceHeader("VIC20") + made::C64Mem(Ram()), "VICE snapshot",
         "snapshot of a \"VIC20\""},
        {"bytes after zeros after the chain", x64sc + std::string(40, '\0') + "x", "VICE snapshot",
         "broken module chain: bytes other than zero in the padding"},
    });
}

TEST(InputReader, RefusesABrokenGzipStream) {
    const std::string x64sc = ViceSnapshot("C64SC", Ram());
    // The RAM lies well before the end of the stream, yet the reader may not accept it there: the
    // rest of the stream, its checksum and its length must hold as well.
    const std::string packed = Gzip(x64sc);
    const std::size_t size = packed.size();
    // The name tells how far the reading came. Once enough has been unpacked to recognise the
    // snapshot the refusal names it; a fault in the gzip header leaves only "gzip-compressed
    // file".
    const std::string gzipSnapshot = "gzip-compressed VICE snapshot";
    // A gzip member ends with 4 bytes of checksum and 4 of length. Cutting 6 bytes leaves 2 of the
    // checksum; changing the byte at size - 8 hits the checksum, at size - 2 the length. Byte 2 of
    // the file is the compression method. The last case has one layer more than the 3 allowed, and
    // its name still lists all four.
    ExpectRefused({
        {"cut inside the gzip header", packed.substr(0, 6), "gzip-compressed file", "cut short"},
        {"cut inside the compressed data", packed.substr(0, size / 2), gzipSnapshot, "cut short"},
        {"cut inside the checksum", packed.substr(0, size - 6), gzipSnapshot, "cut short"},
        {"cut by its last byte", packed.substr(0, size - 1), gzipSnapshot, "cut short"},
        {"a checksum that does not match", Flipped(packed, size - 8), gzipSnapshot,
         "bad compressed data (incorrect data check)"},
        {"a length that does not match", Flipped(packed, size - 2), gzipSnapshot,
         "bad compressed data (incorrect length check)"},
        {"a bad compression method", Flipped(packed, 2), "gzip-compressed file",
         "bad compressed data (unknown compression method)"},
        {"other bytes after the stream", packed + "garbage", gzipSnapshot,
         "bad compressed data (other bytes after the end of the compressed stream)"},
        {"one more byte after the stream", packed + std::string(1, '\x1F'), gzipSnapshot,
         "bad compressed data (other bytes after the end of the compressed stream)"},
        {"a byte after zero padding", packed + std::string(512, '\0') + "x", gzipSnapshot,
         "bad compressed data (other bytes after the end of the compressed stream)"},
        {"a second member cut short", packed + Gzip("more").substr(0, 12), gzipSnapshot,
         "cut short"},
        {"compressed four times over", Gzip(Gzip(Gzip(Gzip(x64sc)))),
         "gzip-compressed gzip-compressed gzip-compressed gzip-compressed file",
         "compressed more than 3 times over"},
    });
}

// The gzip member's CRC and length are checked against its last 8 bytes
// also where the inflater's 16 KiB reads cut them in two: a file name in
// the header moves the end of the file to 1, 4 or 7 bytes past a multiple
// of 16 KiB.
TEST(InputReader, ChecksAGzipTrailerSplitBetweenTwoReads) {
    const std::string x64sc = ViceSnapshot("C64SC", Ram());
    const std::string packed = Gzip(x64sc);
    const std::string line =
        "Reading gzip-compressed VICE snapshot (C64SC): RAM at offset $d1 of " +
        std::to_string(x64sc.size()) + " unpacked bytes";
    // This has to equal the size of the inflater's reads. With another size there, the trailers
    // would no longer be cut where the cases mean them to be, and the test would still pass.
    constexpr std::size_t kRead = 16384;
    // With 1, only the last byte of the length is in the last read; with 4, the cut falls between
    // checksum and length; with 7, the checksum's first byte is alone in the read before.
    for (const std::size_t split : {1u, 4u, 7u}) {
        SCOPED_TRACE(::testing::Message() << split << " trailer bytes in the last read");
        // FNAME set: a zero-terminated name follows the 10 bytes of the header.
        const std::size_t nameLength = (kRead + split - (packed.size() + 1) % kRead) % kRead;
        // The name goes in right after the 10 fixed header bytes, which holds only while Gzip
        // writes no optional fields of its own.
        std::string named = packed.substr(0, 10) + std::string(nameLength, 'n') +
                            std::string(1, '\0') + packed.substr(10);
        // Byte 3 holds the header's flags and 0x08 announces a file name. Without it the letters
        // would be taken for compressed data.
        named[3] = static_cast<char>(named[3] | 0x08);
        const std::size_t size = named.size();
        // Checks the premise of the test: if the file did not end at the wanted place, the cases
        // below would pass or fail without saying anything about a split trailer.
        ASSERT_EQ(size % kRead, split);
        ExpectFound({{"named", named, line, 0xD1}});
        // The first and last bytes of the checksum and the last of the length are changed in turn,
        // so a check that used only the bytes from one side of the cut would miss at least one of
        // them at some split.
        ExpectRefused({
            {"a checksum that does not match", Flipped(named, size - 8),
             "gzip-compressed VICE snapshot", "bad compressed data (incorrect data check)"},
            {"a checksum's last byte that does not match", Flipped(named, size - 5),
             "gzip-compressed VICE snapshot", "bad compressed data (incorrect data check)"},
            {"a length that does not match", Flipped(named, size - 1),
             "gzip-compressed VICE snapshot", "bad compressed data (incorrect length check)"},
        });
    }
}

TEST(InputReader, ReadsACompressedRawDumpAsTheDump) {
    struct Case {
        const char* what;
        std::string dump;
    };
    const std::string ram = Ram();
    // Nothing in a dump marks it as one, so what comes out of gzip without a known signature is
    // taken as memory from offset 0, even when it is shorter than 64 KiB.
    const Case cases[] = {
        {"64 KiB", ram},
        {"a short dump", ram.substr(0, 5000)},
        {"a long dump: only what a block can reach is kept", ram + ram + ram},
    };
    for (const Case& c : cases) {
        const RamLocation contents = Read(Gzip(c.dump));
        const std::string size = std::to_string(c.dump.size());
        EXPECT_STREQ(KindName(contents.kind), "ramUnpacked") << c.what << contents.reason;
        EXPECT_EQ(
            ReadingLine(contents),
            "Reading gzip-compressed memory dump: RAM at offset $0 of " + size + " unpacked bytes")
            << c.what;
        // The length is that of the whole dump, even where fewer bytes are kept. Code that uses
        // the reading must therefore not take ramLength for the size of ram.
        EXPECT_EQ(contents.ramLength, c.dump.size()) << c.what;
        // The three-fold dump has 196608 bytes; ram then holds its first kKeptDump bytes, while a
        // dump below that limit is kept whole.
        const std::size_t kept = std::min<std::size_t>(c.dump.size(), kKeptDump);
        EXPECT_TRUE(std::string(contents.ram.begin(), contents.ram.end()) == c.dump.substr(0, kept))
            << c.what;
    }
}

TEST(InputReader, RefusesABombWithinItsLimit) {
    // A real snapshot, then a module that says 4 GiB - 1 and holds zeros:
    // refused once it passes 64 MiB, long before its end.
    const std::string x64sc = ViceSnapshot("C64SC", Ram());
    // A module header: 16 bytes of name, 2 of version and 4 of size, 22 together. The size is the
    // largest that 32 bits can hold.
    const std::string bombHeader =
        made::Name("BOMB") + std::string(2, '\0') + made::LittleEndian32(0xFFFFFFFF);
    // A module's size counts its own header, so 22 fewer zeros make the module exactly as long as
    // it says. The chain is thus well formed, and only the limit on unpacked bytes can refuse it.
    const std::string bomb = made::GzipWithZeros(x64sc + bombHeader, 0xFFFFFFFFull - 22);
    // Deflate shrinks data by about 1032 to 1 at best, so 4 GiB of zeros still take a little over
    // 4 MB. The bound confirms that a small file stands for the huge one.
    EXPECT_LT(bomb.size(), 8u << 20);
    // A steady clock is used because a change of the system time during the test must not alter
    // the measured span.
    const auto start = std::chrono::steady_clock::now();
    ExpectRefused(
        {{"the bomb", bomb, "gzip-compressed VICE snapshot", "unpacks to more than 64 MiB"}});
    const auto took = std::chrono::steady_clock::now() - start;
    // The cast drops fractions, so anything below 10 full seconds passes. The limit is loose
    // enough for slow machines.
    EXPECT_LT(std::chrono::duration_cast<std::chrono::seconds>(took).count(), 10);

    // Zeros made the same way unpack, checksum and length included, to the
    // very bytes, up to the limit and not one byte beyond it.
    // (Zeros after a snapshot's chain are its padding.)
    const RamLocation exact = Read(made::GzipWithZeros(x64sc, (64u << 20) - x64sc.size()));
    EXPECT_STREQ(KindName(exact.kind), "ramUnpacked") << exact.reason;
    EXPECT_EQ(exact.unpackedSize, 64u << 20);
    ExpectRefused({{"a padded snapshot one byte longer",
                    made::GzipWithZeros(x64sc, (64u << 20) - x64sc.size() + 1),
                    "gzip-compressed VICE snapshot", "unpacks to more than 64 MiB"}});
    // "dump" is 4 bytes long, so 4 fewer zeros reach exactly 64 MiB and 3 fewer go one byte over.
    // The same limit thus holds for data without a signature.
    const RamLocation dump = Read(made::GzipWithZeros("dump", (64u << 20) - 4));
    EXPECT_STREQ(KindName(dump.kind), "ramUnpacked") << dump.reason;
    EXPECT_EQ(dump.ramLength, 64u << 20);
    ExpectRefused({{"one byte more", made::GzipWithZeros("dump", (64u << 20) - 3),
                    "gzip-compressed memory dump", "unpacks to more than 64 MiB"}});
}

TEST(InputReader, FindsTheRamOfFrodoSnapshots) {
    const std::string frodo = made::Frodo(Ram());
    // The RAM starts after 274 = $112 bytes of header. The shortest file accepted ends right after
    // the colour RAM, at 274 + 65536 + 1024 = 66834 bytes; what a longer file has after that may
    // be absent.
    ExpectFound({
        {"Frodo 4", frodo, "Reading Frodo snapshot: RAM at offset $112", 274},
        {"gzip of Frodo 4", Gzip(frodo),
         "Reading gzip-compressed Frodo snapshot: RAM at offset $112 of " +
             std::to_string(frodo.size()) + " unpacked bytes",
         274},
        {"Frodo 4 that ends after its colour RAM", frodo.substr(0, 274 + 0x10000 + 1024),
         "Reading Frodo snapshot: RAM at offset $112", 274},
    });
    // Each cut is named by the part it falls in: byte 100 is in the header, 274 + 32768 halfway
    // through the RAM, and 1000 of 1024 bytes in the colour RAM. The last case cuts the gzip
    // stream instead, so its reason is the stream's and not the snapshot's.
    ExpectRefused({
        {"cut short in the drive path", frodo.substr(0, 100), "Frodo snapshot",
         "cut short in its header"},
        {"cut short in the RAM", frodo.substr(0, 274 + 0x8000), "Frodo snapshot",
         "cut short in its RAM"},
        {"cut short in the colour RAM", frodo.substr(0, 274 + 0x10000 + 1000), "Frodo snapshot",
         "cut short in its colour RAM"},
        {"gzip of one cut short", Gzip(frodo.substr(0, 274 + 0x8000)),
         "gzip-compressed Frodo snapshot", "cut short in its RAM"},
        {"a gzip stream cut short", Gzip(frodo).substr(0, 500), "gzip-compressed Frodo snapshot",
         "cut short"},
    });
}

TEST(InputReader, FindsTheRamOfRetroArchStates) {
    const std::string core = ViceSnapshot("C64SC", Ram());
    // The container's header and each block's header take 8 bytes, so with MEM first the core's
    // data starts at 16 and the RAM at 16 + 209 = 225 = $e1.
    const std::string state = RetroArchState({{"MEM ", core}});
    // Blocks are padded to a multiple of 8: the 301 bytes of RPLY occupy 304. The RAM is then at 8
    // + 8 + 304 + 8 + 209 = 537 = $219. A walk that used the bare length would look for the next
    // block 3 bytes too early.
    const std::string replay = RetroArchState(
        {{"RPLY", std::string(301, '\x07')}, {"MEM ", core}, {"ACHV", std::string(13, 'a')}});
    // The core's data padded with zeros to the size it reserved.
    const std::string padded = RetroArchState({{"MEM ", core + std::string(1000, '\0')}});
    const std::string stateSize = std::to_string(state.size());
    // Small rzip chunks make the RAM run over many of them, so it has to be joined across chunk
    // borders. Rzip may also hold a bare snapshot, which is then named as a snapshot and not as a
    // state.
    ExpectFound({
        {"a state", state, "Reading RetroArch state (C64SC): RAM at offset $e1", 16 + 0xD1},
        {"RPLY before MEM, ACHV after", replay,
         "Reading RetroArch state (C64SC): RAM at offset $219", 8 + 8 + 304 + 8 + 0xD1},
        {"the core's data padded with zeros", padded,
         "Reading RetroArch state (C64SC): RAM at offset $e1", 16 + 0xD1},
        {"rzip of a state", Rzip(state),
         "Reading rzip-compressed RetroArch state (C64SC): RAM at offset $e1 of " + stateSize +
             " unpacked bytes",
         16 + 0xD1},
        {"rzip in chunks of 4 KiB", Rzip(replay, 4096),
         "Reading rzip-compressed RetroArch state (C64SC): RAM at offset $219 of " +
             std::to_string(replay.size()) + " unpacked bytes",
         8 + 8 + 304 + 8 + 0xD1},
        {"rzip of padded core data alone", Rzip(core + std::string(77, '\0')),
         "Reading rzip-compressed VICE snapshot (C64SC): RAM at offset $d1 of " +
             std::to_string(core.size() + 77) + " unpacked bytes",
         0xD1},
        {"gzip of a state", Gzip(state),
         "Reading gzip-compressed RetroArch state (C64SC): RAM at offset $e1 of " + stateSize +
             " unpacked bytes",
         16 + 0xD1},
        {"gzip of rzip of a state", Gzip(Rzip(state, 8192)),
         "Reading gzip-compressed rzip-compressed RetroArch state (C64SC): RAM at offset $e1 "
         "of " +
             stateSize + " unpacked bytes",
         16 + 0xD1},
    });
}

TEST(InputReader, RefusesBrokenRetroArchStates) {
    const std::string core = ViceSnapshot("C64SC", Ram());
    const std::string state = RetroArchState({{"MEM ", core}});
    // Chunks of 8 KiB give the packed state many chunks, so that a cut in the middle comes after
    // the container has been recognised and the refusal can name it.
    const std::string packed = Rzip(state, 8192);
    const std::string name = "RetroArch state";
    const std::string rzipName = "rzip-compressed RetroArch state";
    // The rzip header with another whole size.
    auto sized = [&](std::uint64_t total) {
        // The rzip header is 20 bytes: 8 of signature, 4 of chunk size and 8 of whole size,
        // little-endian. Only the whole size is replaced; the chunks from byte 20 on stay as they
        // were.
        return packed.substr(0, 12) + made::LittleEndian64(total) + packed.substr(20);
    };
    // The whole size is held against the chunks in both directions: one byte too many ends as "cut
    // short", one too few as more bytes than the size. A size above 64 MiB or a chunk size of 0 is
    // refused from the header alone, so the name does not reach the content.
    ExpectRefused({
        {"no MEM block", RetroArchState({{"RPLY", "abc"}, {"ACHV", "x"}}), name,
         "no MEM block (the core's data)"},
        {"rzip of one without MEM", Rzip(RetroArchState({{"ACHV", "x"}})), rzipName,
         "no MEM block"},
        {"no END block", RetroArchState({{"MEM ", core}}, false), name,
         "cut short before its END block"},
        {"cut inside the MEM block", state.substr(0, 0x9000), name,
         "cut short: block \"MEM \" at $8 gives a length of " + std::to_string(core.size())},
        {"cut inside a block header", RetroArchState({{"MEM ", core}}, false) + "END ", name,
         "cut short in the block header at $"},
        {"bytes after the END block", state + std::string(8, '\0'), name,
         "bytes after its END block"},
        {"core data that is no snapshot", RetroArchState({{"MEM ", std::string(5000, 'x')}}), name,
         "the core's data in block \"MEM \" at $8: not a VICE snapshot"},
        {"core data with bytes after its zeros",
         RetroArchState({{"MEM ", core + std::string(30, '\0') + "x"}}), name,
         "the core's data in block \"MEM \" at $8: broken module chain: bytes other than zero"},
        {"rzip cut inside a chunk", packed.substr(0, packed.size() / 2), rzipName, "cut short"},
        {"rzip cut inside its header", packed.substr(0, 15), "rzip-compressed file", "cut short"},
        // A filter that cannot open over another one: named by both.
        {"gzip of rzip cut inside its header", Gzip(packed.substr(0, 15)),
         "gzip-compressed rzip-compressed file", "cut short"},
        {"rzip whose size says more than its chunks", sized(state.size() + 1), rzipName,
         "cut short"},
        {"rzip whose size says less than its chunks", sized(state.size() - 1), rzipName,
         "bad compressed data (more bytes than its size)"},
        {"rzip that says more than 64 MiB", sized((64u << 20) + 1), "rzip-compressed file",
         "unpacks to more than 64 MiB"},
        {"rzip with a chunk size of 0",
         packed.substr(0, 8) + made::LittleEndian32(0) + packed.substr(12), "rzip-compressed file",
         "bad compressed data (a chunk size of 0)"},
        {"rzip with a bad checksum", Flipped(packed, packed.size() - 2), rzipName,
         "bad compressed data (incorrect data check)"},
        {"rzip with a chunk after its size", packed + packed.substr(20, 40), rzipName,
         "bad compressed data (more chunks than its size)"},
        {"gzip of a state cut inside MEM", Gzip(state.substr(0, 0x9000)),
         "gzip-compressed RetroArch state", "cut short: block \"MEM \" at $8"},
    });
}

TEST(InputReader, QuorvexOriginsDepthReadsOnlyFilesAsTheyAre) {
    const std::string x64sc = ViceSnapshot("C64SC", Ram());
    const std::string state = RetroArchState({{"MEM ", x64sc}});
    const std::string directly = "which quorvex reads directly with no switch";
    // At this depth intact files are refused too, because of their format. The RetroArch state is
    // not compressed, yet it is turned away like gzip and rzip; the plain snapshots below are
    // still read.
    ExpectRefused(
        {
            {"gzip", Gzip(x64sc), "gzip-compressed file",
             "a gzip-compressed file, " + directly +
                 " (an offset into its unpacked bytes means nothing for the file itself)"},
            {"rzip", Rzip(state), "rzip-compressed file", "a rzip-compressed file, " + directly},
            {"RetroArch's container", state, "RetroArch state", "a RetroArch state, " + directly},
        },
        InputDepth::fileOnly);
    for (const std::string& bytes : {x64sc, made::Frodo(Ram())}) {
        const RamLocation contents = Read(bytes, InputDepth::fileOnly);
        EXPECT_STREQ(KindName(contents.kind), "ramInFile") << contents.reason;
    }
}

TEST(InputReader, TwoReadingsAgreeOnlyOnTheSameRam) {
    const std::string x64sc = ViceSnapshot("C64SC", Ram());
    // The same RAM with a MAINCPU module 256 bytes longer before it: its offset goes from 209 to
    // 465. Equal bytes at another offset must count as a different reading.
    const std::string moved = made::ViceHeader("C64SC") + made::ViceModule("MAINCPU", 125 + 256) +
                              made::C64Mem(Ram()) + made::ViceModule("CIA1", 60 - 256 + 256);
    std::string changedRam = x64sc;
    // Changes the RAM byte at address $4003, well past anything that the signatures and module
    // headers depend on, so both files are still read as the same snapshot.
    changedRam[0xD1 + 0x4003] ^= 1;
    struct Case {
        const char* what;
        std::string first;
        std::string second;
        bool same;
    };
    // A reading of RAM in the file holds its place but no bytes, so a changed byte goes unnoticed
    // and the two agree. A compressed file's reading carries the RAM, and there the same change
    // makes them differ.
    const Case cases[] = {
        {"the same snapshot", x64sc, x64sc, true},
        {"the same compressed snapshot", Gzip(x64sc), Gzip(x64sc), true},
        {"the RAM moved 256 bytes on", x64sc, moved, false},
        {"one RAM byte changed, in the file", x64sc, changedRam, true},
        {"one RAM byte changed, compressed", Gzip(x64sc), Gzip(changedRam), false},
        {"a snapshot that became a raw dump", x64sc, Ram(), false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(SameLocation(Read(c.first), Read(c.second)), c.same) << c.what;
    }
}

TEST(ByteStream, ReadsPeeksSkipsAndEndsParts) {
    const std::string bytes = "0123456789abcdef";
    cMemoryFile memory(bytes);
    const ByteSource source = memory.Source();
    cSourceStream file(source);
    ByteStream& stream = file.Stream();
    std::uint8_t out[8] = {};
    // Peeking leaves the position at 0, so the read that follows gets "012" again as the start of
    // its five bytes.
    EXPECT_EQ(stream.Peek(out, 3), 3u);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(out), 3), "012");
    EXPECT_EQ(stream.position, 0u);
    EXPECT_EQ(stream.Read(out, 5), 5u);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(out), 5), "01234");
    EXPECT_EQ(stream.Skip(2), 2u);
    {
        // The part begins where the parent stands, 5 + 2 = 7, and reports the parent's position
        // instead of counting from 0. It ends after 4 bytes: a read of 8 gets "789a" although the
        // parent has more.
        cPartStream part(stream, 4);
        EXPECT_EQ(part.Stream().position, 7u);
        EXPECT_EQ(part.Stream().Read(out, 8), 4u);
        EXPECT_EQ(std::string(reinterpret_cast<char*>(out), 4), "789a");
        EXPECT_TRUE(part.Stream().AtEnd());
        EXPECT_EQ(part.Left(), 0u);
    }
    // What was read through the part has moved the parent on to 11, so 5 of the 16 bytes remain. A
    // skip beyond the end returns the count it managed and is no failure.
    EXPECT_EQ(stream.Skip(100), 5u);
    EXPECT_TRUE(stream.AtEnd());
    EXPECT_FALSE(stream.Failed());
    EXPECT_FALSE(memory.ReadPastEnd());
}

TEST(ByteStream, ReadsAheadAndSkipsPastWithoutReading) {
    // After the first read (the peek's own bytes), pieces of kReadAhead; a
    // skip past them reads nothing, and the next read starts where it ends.
    std::string bytes(1 << 20, '\0');
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        // As 7 is odd, the values repeat only after 256 bytes, so a read that starts a few bytes
        // off gives a wrong value.
        bytes[i] = static_cast<char>(i * 7);
    }
    cMemoryFile memory(bytes);
    const ByteSource source = memory.Source();
    cSourceStream file(source);
    ByteStream& stream = file.Stream();
    std::uint8_t out[32] = {};
    EXPECT_EQ(stream.Peek(out, 32), 32u);
    // The first 32 bytes were fetched by the peek; the other 100 are passed over without a read.
    EXPECT_EQ(stream.Skip(32 + 100), 132u);
    EXPECT_EQ(stream.Read(out, 1), 1u);
    // 132 * 7 = 924, which leaves 156 in a byte.
    EXPECT_EQ(out[0], static_cast<std::uint8_t>(132 * 7));
    EXPECT_EQ(stream.Skip(500000), 500000u);
    EXPECT_EQ(stream.Read(out, 4), 4u);
    // The one byte read put the position at 133, so the four bytes start at 500133 and the last is
    // at 500136.
    EXPECT_EQ(out[3], static_cast<std::uint8_t>((133 + 500000 + 3) * 7));
    using Reads = std::vector<std::pair<std::uint64_t, std::size_t>>;
    const std::size_t ahead = cSourceStream::kReadAhead;
    // The list must match exactly, so a read made during a skip would show up as an extra entry.
    // The second and third read have full length only because the 1 MiB file goes on far enough
    // after 500133.
    EXPECT_EQ(memory.Reads(), (Reads{{0, 32}, {132, ahead}, {133 + 500000, ahead}}));
}

TEST(InputReader, WalksALongChainInFewReads) {
    // 100,000 empty modules before the RAM: a read per piece read ahead,
    // not one per module header.
    std::string chain;
    for (int i = 0; i < 100000; ++i) {
        // 22 bytes is a module header with no body, the smallest step the walk can take.
        chain += made::ViceModule("EMPTY", 22);
    }
    const std::string x64sc = made::ViceHeader("C64SC") + chain + made::C64Mem(Ram());
    cMemoryFile file(x64sc);
    const RamLocation found = ReadInput(file.Source());
    EXPECT_STREQ(KindName(found.kind), "ramInFile") << found.reason;
    // 58 + 2200000 + 26 = 2200084: the file header, the empty modules, and C64MEM's bytes before
    // its RAM.
    EXPECT_EQ(found.ramOffset, 58u + 22u * 100000u + 26u);
    // The bound depends on the file's size and not on the number of modules; a read for each
    // header would need over 100,000.
    EXPECT_LE(file.Reads().size(), x64sc.size() / cSourceStream::kReadAhead + 3);
}

}  // namespace
