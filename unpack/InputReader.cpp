#include "InputReader.h"

#include <cstring>

#include "ByteStream.h"
#include "FrodoSnapshot.h"
#include "HexText.h"
#include "RetroArchState.h"
#include "SnapshotRam.h"
#include "UnpackLimits.h"
#include "cGzipStream.h"
#include "cRzipStream.h"

namespace {

// Compressed layers in a row that the reader unpacks: gzip of an rzip state
// is real, more is not.
constexpr int kMostLayers = 3;

// What the reader knows while it goes down the layers.
struct Reading {
    InputDepth depth;
    int layers = 0;          // compressed layers above the stream
    std::string prefix;      // "gzip-compressed ", one per layer
    bool retroArch = false;  // inside an rzip layer or a RetroArch container
};

void Refuse(InputContents& out, const std::string& name, const std::string& reason) {
    out = InputContents{};
    out.kind = InputContents::refused;
    out.name = name;
    out.reason = reason;
}

// A file that quorvex-origin cannot give an offset for.
void RefuseWrapped(InputContents& out, const std::string& name, bool compressed) {
    Refuse(out, name,
           "a " + name + ", which quorvex reads directly with no switch" +
               (compressed ? " (an offset into its unpacked bytes means nothing for the file "
                             "itself)"
                           : ""));
}

// The reading of one stream, the file's or a compressed layer's.
void ReadStream(ByteStream& bytes, Reading reading, InputContents& out);

void ReadGzip(ByteStream& bytes, Reading reading, InputContents& out) {
    cGzipStream gzip(bytes);
    reading.prefix += "gzip-compressed ";
    ++reading.layers;
    ReadStream(gzip.Stream(), reading, out);
}

void ReadRzip(ByteStream& bytes, Reading reading, InputContents& out) {
    cRzipStream rzip(bytes);
    reading.prefix += "rzip-compressed ";
    ++reading.layers;
    reading.retroArch = true;
    std::string reason;
    if (!rzip.Open(reason)) {
        Refuse(out, reading.prefix + "file", reason);
        return;
    }
    ReadStream(rzip.Stream(), reading, out);
}

// The report line of a snapshot whose RAM was found.
void Found(InputContents& out, const std::string& name, const std::string& detail,
           const SnapshotOrigin& origin, const Reading& reading, ByteStream& bytes) {
    out.name = name;
    out.ramOffset = origin.ramOffset;
    out.ramLength = kRamSize;
    std::string line = "Reading " + name + detail + ": RAM" + (origin.bankZero ? " bank 0" : "") +
                       " at offset " + HexText(origin.ramOffset);
    if (reading.layers > 0) {
        out.kind = InputContents::ramUnpacked;
        out.unpackedSize = bytes.position;
        line += " of " + std::to_string(out.unpackedSize) + " unpacked bytes";
    } else {
        out.kind = InputContents::ramInFile;
        out.ram.clear();
    }
    out.line = line;
}

// The size of a program file of the whole memory, as VICE's monitor saves
// it (save "f" 0 0000 ffff): the load address $0000, then the 64 KiB.
constexpr std::uint64_t kWholeMemoryProgram = 2 + kRamSize;

// A compressed file that is none of the formats: the memory itself. One of
// exactly the size of a whole-memory program file that loads at $0000 is
// that program file, and its RAM follows the load address; any other is a
// raw dump from its first byte. (A file read in place is never looked at so:
// an uncompressed raw dump is read from offset 0, or from /o.)
void ReadDump(ByteStream& bytes, const Reading& reading, InputContents& out) {
    out.ram.resize(kKeptDump);
    const std::uint64_t kept = bytes.Read(out.ram.data(), kKeptDump);
    out.ram.resize(kept);
    bytes.Skip(~std::uint64_t{0});
    const bool program =
        bytes.position == kWholeMemoryProgram && kept >= 2 && out.ram[0] == 0 && out.ram[1] == 0;
    const std::string name = reading.prefix + (program ? "program file" : "memory dump");
    if (bytes.Failed()) {
        Refuse(out, kept == 0 ? reading.prefix + "file" : name, bytes.failure);
        return;
    }
    out.kind = InputContents::ramUnpacked;
    out.name = name;
    out.ramOffset = program ? 2 : 0;
    out.ramLength = bytes.position - out.ramOffset;
    out.unpackedSize = bytes.position;
    if (program) {
        out.ram.erase(out.ram.begin(), out.ram.begin() + 2);
    }
    out.line = "Reading " + name + (program ? " (load address $0000)" : "") + ": RAM at offset " +
               HexText(out.ramOffset) + " of " + std::to_string(bytes.position) + " unpacked bytes";
}

void ReadStream(ByteStream& bytes, Reading reading, InputContents& out) {
    // One read for the first bytes of every format.
    std::uint8_t start[ByteStream::kPeekSize] = {};
    const std::size_t have = bytes.Peek(start, sizeof start);
    const bool unpacking = reading.depth == InputDepth::unpack;

    if (cGzipStream::IsGzip(bytes) || cRzipStream::IsRzip(bytes)) {
        const bool gzip = cGzipStream::IsGzip(bytes);
        const std::string name = reading.prefix + (gzip ? "gzip" : "rzip") + "-compressed file";
        if (!unpacking) {
            RefuseWrapped(out, name, true);
        } else if (reading.layers == kMostLayers) {
            Refuse(out, name,
                   "compressed more than " + std::to_string(kMostLayers) + " times over");
        } else if (gzip) {
            ReadGzip(bytes, reading, out);
        } else {
            ReadRzip(bytes, reading, out);
        }
        return;
    }

    // The RAM of a compressed file is kept; that of a file read in place is
    // skipped.
    out.ram.assign(reading.layers > 0 ? kRamSize : 0, 0);
    std::uint8_t* ram = reading.layers > 0 ? out.ram.data() : nullptr;
    SnapshotOrigin origin;
    std::string name;
    std::string detail;
    if (IsRetroArchState(bytes)) {
        name = reading.prefix + "RetroArch state";
        if (!unpacking) {
            RefuseWrapped(out, name, false);
            return;
        }
        origin = FindRetroArchRam(bytes, ram);
        detail = " (" + origin.machine + ")";
    } else if (have >= kSnapshotSignatureSize &&
               std::memcmp(start, kSnapshotSignature, kSnapshotSignatureSize) == 0) {
        name = reading.prefix + "VICE snapshot";
        SnapshotWalk walk;
        walk.ram = ram;
        walk.zeroPadding = reading.retroArch;
        origin = FindSnapshotRam(bytes, walk);
        detail = " (" + origin.machine + ")";
    } else if (IsFrodoSnapshot(bytes)) {
        name = reading.prefix + "Frodo snapshot";
        origin = FindFrodoRam(bytes, ram);
    } else if (reading.layers > 0) {
        ReadDump(bytes, reading, out);
        return;
    } else {
        out = InputContents{};
        return;
    }
    if (!origin.found || bytes.Failed()) {
        // A reader that ended at a failure of the stream gives it; one that
        // found its RAM may still meet it at the stream's last check.
        Refuse(out, name, origin.found ? bytes.failure : origin.reason);
        return;
    }
    Found(out, name, detail, origin, reading, bytes);
}

}  // namespace

InputContents ReadInput(const SnapshotSource& file, InputDepth depth) {
    cSourceStream source(file);
    InputContents contents;
    Reading reading;
    reading.depth = depth;
    ReadStream(source.Stream(), reading, contents);
    return contents;
}

std::string RefusalLine(const InputContents& contents) {
    return "!Input file is a " + contents.name + " that cannot be read: " + contents.reason + "!";
}

bool SameContents(const InputContents& first, const InputContents& second) {
    return first.kind == second.kind && first.line == second.line &&
           first.ramOffset == second.ramOffset && first.ramLength == second.ramLength &&
           first.ram == second.ram;
}
