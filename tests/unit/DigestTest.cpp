// The 128-bit digest: the same in any pieces, and different for every
// change a file changed under a run may show; and the digest a compressed
// input's reading keeps, which the cave job sets against the file read
// again.

#include <gtest/gtest.h>

#include <bitset>
#include <cstdint>
#include <cstdio>
#include <set>
#include <string>

#include "ByteStream.h"
#include "Digest.h"
#include "InputReader.h"
#include "MadeFiles.h"
#include "MemoryFile.h"

namespace {

std::string Hex(const Digest& digest) {
    std::string text;
    for (const std::uint8_t byte : digest) {
        char pair[3];
        std::snprintf(pair, sizeof pair, "%02x", byte);
        text += pair;
    }
    return text;
}

Digest DigestOf(const std::string& bytes, std::size_t piece) {
    cDigester digester;
    for (std::size_t at = 0; at < bytes.size(); at += piece) {
        const std::string part = bytes.substr(at, piece);
        digester.Add(reinterpret_cast<const std::uint8_t*>(part.data()), part.size());
    }
    return digester.Finish();
}

std::string DigestText(const std::string& bytes) { return Hex(DigestOf(bytes, 4096)); }

TEST(Digest, IsTheSameInAnyPieces) {
    const std::string ram = made::Ram();
    for (const std::size_t length : {0, 1, 7, 8, 9, 15, 16, 17, 31, 33, 1000, 65536}) {
        const std::string bytes = ram.substr(0, length);
        const Digest whole = DigestOf(bytes, bytes.size() + 1);
        for (const std::size_t piece : {1, 3, 15, 16, 17, 4096}) {
            EXPECT_EQ(Hex(DigestOf(bytes, piece)), Hex(whole)) << length << " in " << piece;
        }
    }
}

TEST(Digest, ChangesWithEveryChange) {
    const std::string bytes = made::Ram().substr(0, 100);
    std::set<std::string> seen{DigestText(bytes)};
    std::size_t changedBits = 0;
    // Every one-bit change: a digest of its own, about half its bits new.
    for (std::size_t bit = 0; bit < 8 * bytes.size(); ++bit) {
        std::string flipped = bytes;
        flipped[bit / 8] = static_cast<char>(flipped[bit / 8] ^ (1 << (bit % 8)));
        const Digest a = DigestOf(bytes, 100);
        const Digest b = DigestOf(flipped, 100);
        for (std::size_t i = 0; i < a.size(); ++i) {
            changedBits += std::bitset<8>(a[i] ^ b[i]).count();
        }
        EXPECT_TRUE(seen.insert(Hex(b)).second) << "bit " << bit;
    }
    const double mean = static_cast<double>(changedBits) / (8 * bytes.size());
    EXPECT_GT(mean, 56.0);
    EXPECT_LT(mean, 72.0);
    // Zeros of every length up to 64, and two 16-byte blocks swapped.
    for (std::size_t length = 0; length <= 64; ++length) {
        EXPECT_TRUE(seen.insert(DigestText(std::string(length, '\0'))).second) << length;
    }
    EXPECT_NE(DigestText(bytes.substr(16, 16) + bytes.substr(0, 16)),
              DigestText(bytes.substr(0, 32)));
}

TEST(Digest, OfACompressedInputIsOfEveryByteOfTheFile) {
    const std::string x64sc = made::ViceSnapshot("C64SC", made::Ram());
    const std::string twoMembers = made::Gzip(x64sc.substr(0, 0x8000)) +
                                   made::Gzip(x64sc.substr(0x8000)) + std::string(512, '\0');
    for (const std::string& bytes :
         {made::Gzip(x64sc), twoMembers, made::Rzip(x64sc, 4096), made::Gzip(made::Ram())}) {
        cMemoryFile file(bytes);
        const RamLocation read = ReadInput(file.Source());
        ASSERT_EQ(read.kind, RamLocation::ramUnpacked) << read.reason;
        Digest plain{};
        ASSERT_TRUE(DigestFile(file.Source(), plain));
        EXPECT_EQ(Hex(read.fileDigest), Hex(plain)) << bytes.size();
        EXPECT_EQ(Hex(plain), DigestText(bytes));
    }
}

TEST(Digest, TellsATornReadingFromTheFile) {
    // The two members of state A and state B are valid each; a reading that
    // took A's first member and B's second unpacks to a snapshot the file
    // never held, and its digest is of neither file.
    const std::string a = made::ViceSnapshot("C64SC", made::Ram(1));
    const std::string b = made::ViceSnapshot("C64SC", made::Ram(2));
    const std::string fileA = made::Gzip(a.substr(0, 0x8000)) + made::Gzip(a.substr(0x8000));
    const std::string torn =
        fileA.substr(0, made::Gzip(a.substr(0, 0x8000)).size()) + made::Gzip(b.substr(0x8000));
    cMemoryFile tornFile(torn);
    const RamLocation read = ReadInput(tornFile.Source());
    ASSERT_EQ(read.kind, RamLocation::ramUnpacked) << read.reason;
    cMemoryFile fileNow(fileA);
    Digest now{};
    ASSERT_TRUE(DigestFile(fileNow.Source(), now));
    EXPECT_NE(Hex(read.fileDigest), Hex(now));
}

}  // namespace
