// Fuzz target over the input reader (input/): the fuzzer's bytes as an
// input file, read the way quorvex reads it (unpacking gzip and rzip) and
// the way quorvex-origin does (the file as it is). Seeded with the real
// files of tests/fixtures (run.sh) and small made ones (corpus/).
//
// What every run must show:
// - a refusal with a name and a one-line reason, and the refusal line made
//   of them;
// - RAM in the file: 64 KiB of it inside the file, a report line that names
//   the offset; the same answer from quorvex-origin's reading;
// - RAM unpacked: 64 KiB of it (a compressed raw dump: its first bytes, up
//   to kKeptDump, and its length), no more unpacked than kMaxUnpacked, a
//   report line that names the offset and the unpacked size, the digest of
//   every byte of the file as the file read plainly gives it; quorvex-origin's
//   reading refuses the file as one that quorvex reads directly;
// - a raw dump only for a file that begins with none of the formats'
//   signatures;
// - the same answer when the same bytes are read again.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "ByteStream.h"
#include "Digest.h"
#include "InputReader.h"
#include "MemoryFile.h"
#include "job/CaveInput.h"

namespace {

[[noreturn]] void Fail(const std::string& what) {
    std::fprintf(stderr, "input reader: %s\n", what.c_str());
    std::abort();
}

RamLocation Read(const std::string& bytes, InputDepth depth) {
    cMemoryFile file(bytes);
    RamLocation location = ReadInput(file.Source(), depth);
    if (file.ReadPastEnd()) {
        Fail("a read past the end of the file");
    }
    return location;
}

// The digest of the bytes read plainly.
Digest DigestOf(const std::string& bytes) {
    cMemoryFile file(bytes);
    Digest digest{};
    if (!DigestFile(file.Source(), digest)) {
        Fail("the plain digest cannot read the file");
    }
    return digest;
}

bool Starts(const std::string& bytes, const char* magic, std::size_t count) {
    return bytes.size() >= count && std::memcmp(bytes.data(), magic, count) == 0;
}

bool HasSignature(const std::string& bytes) {
    return Starts(bytes, "\x1F\x8B", 2) || Starts(bytes, "#RZIPv\x01#", 8) ||
           Starts(bytes, "RASTATE\x01", 8) || Starts(bytes, "FrodoSnapshot4\x01", 16) ||
           Starts(bytes, "VICE Snapshot File\x1A", 19);
}

bool Contains(const std::string& text, const std::string& part) {
    return text.find(part) != std::string::npos;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    const RamLocation contents = Read(bytes, InputDepth::unpack);
    const RamLocation inFile = Read(bytes, InputDepth::fileOnly);
    char offset[32];
    std::snprintf(offset, sizeof offset, " at offset $%llx",
                  static_cast<unsigned long long>(contents.ramOffset));
    switch (contents.kind) {
        case RamLocation::refused:
            if (contents.name.empty() || contents.reason.empty() ||
                Contains(contents.reason, "\n") ||
                RefusalLine(contents) != "!Input file is a " + contents.name +
                                             " that cannot be read: " + contents.reason +
                                             " (/o:0 reads it as a raw dump)!") {
                Fail("a refusal without a name or a one-line reason");
            }
            break;
        case RamLocation::ramInFile:
            if (contents.ramLength != 0x10000 || contents.ramOffset + 0x10000 > size ||
                !contents.ram.empty() || !Contains(ReadingLine(contents), offset) ||
                Contains(ReadingLine(contents), "unpacked")) {
                Fail("RAM in the file out of place: " + ReadingLine(contents));
            }
            if (inFile.kind != RamLocation::ramInFile || !SameLocation(inFile, contents)) {
                Fail("quorvex-origin's reading differs: " + inFile.reason);
            }
            break;
        case RamLocation::ramUnpacked: {
            const bool dump = Contains(contents.name, "memory dump");
            const std::uint64_t kept =
                dump ? std::min<std::uint64_t>(contents.ramLength, kKeptDump) : 0x10000;
            if ((!dump && contents.ramLength != 0x10000) || contents.ram.size() != kept ||
                contents.unpackedSize > (std::uint64_t{64} << 20) ||
                !Contains(ReadingLine(contents), offset) ||
                !Contains(ReadingLine(contents),
                          " of " + std::to_string(contents.unpackedSize) + " unpacked bytes")) {
                Fail("unpacked RAM out of shape: " + ReadingLine(contents));
            }
            if (contents.fileDigest != DigestOf(bytes)) {
                Fail("the digest of the reading is not the file's");
            }
            if (inFile.kind != RamLocation::refused ||
                !Contains(inFile.reason, "which quorvex reads directly")) {
                Fail("quorvex-origin's reading does not refuse a compressed file");
            }
            break;
        }
        default:
            if (HasSignature(bytes)) {
                Fail("a file with a format's signature read as a raw dump");
            }
            if (inFile.kind != RamLocation::rawDump) {
                Fail("quorvex-origin's reading finds a format in a raw dump");
            }
            break;
    }
    const RamLocation again = Read(bytes, InputDepth::unpack);
    if (!SameLocation(again, contents) || again.reason != contents.reason ||
        again.name != contents.name) {
        Fail("a second reading gave another answer");
    }
    return 0;
}
