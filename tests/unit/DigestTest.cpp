// SHA-256 against the standard's own examples, in pieces of every size; and
// the digest a compressed input's reading keeps, which the cave job sets
// against the file read again.

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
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

std::string Sha256(const std::string& bytes, std::size_t piece) {
    cSha256 sha;
    for (std::size_t at = 0; at < bytes.size(); at += piece) {
        const std::string part = bytes.substr(at, piece);
        sha.Add(reinterpret_cast<const std::uint8_t*>(part.data()), part.size());
    }
    return Hex(sha.Finish());
}

TEST(Digest, IsSha256InAnyPieces) {
    struct Case {
        std::string bytes;
        const char* digest;
    };
    const Case cases[] = {
        {"", "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"},
        {"abc", "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"},
        // 56 bytes: the length no longer fits the first block.
        {"abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq",
         "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1"},
        {std::string(1000000, 'a'),
         "cdc76e5c9914fb9281a1c7e284d73e67f1809a48a497200e046d39ccc7112cd0"},
    };
    for (const Case& c : cases) {
        for (const std::size_t piece : {std::size_t{1}, std::size_t{63}, std::size_t{64},
                                        std::size_t{65}, std::size_t{4096}}) {
            if (c.bytes.size() > 1000 && piece == 1) {
                continue;
            }
            EXPECT_EQ(Sha256(c.bytes, piece), c.digest) << c.bytes.size() << " in " << piece;
        }
    }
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
        EXPECT_EQ(Hex(plain), Sha256(bytes, 4096));
    }
}

TEST(Digest, TellsATornReadingFromTheFile) {
    // The two members of state A and state B are valid each; a reading that
    // took A's first member and B's second unpacks to a snapshot the file
    // never held, and its digest is of neither file.
    const std::string a = made::ViceSnapshot("C64SC", made::Ram(1));
    const std::string b = made::ViceSnapshot("C64SC", made::Ram(2));
    const std::string fileA = made::Gzip(a.substr(0, 0x8000)) + made::Gzip(a.substr(0x8000));
    const std::string torn = fileA.substr(0, made::Gzip(a.substr(0, 0x8000)).size()) +
                             made::Gzip(b.substr(0x8000));
    cMemoryFile tornFile(torn);
    const RamLocation read = ReadInput(tornFile.Source());
    ASSERT_EQ(read.kind, RamLocation::ramUnpacked) << read.reason;
    cMemoryFile fileNow(fileA);
    Digest now{};
    ASSERT_TRUE(DigestFile(fileNow.Source(), now));
    EXPECT_NE(Hex(read.fileDigest), Hex(now));
}

}  // namespace
