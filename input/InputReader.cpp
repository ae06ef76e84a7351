#include "InputReader.h"

#include "ByteStream.h"
#include "InputFormats.h"
#include "filters/UnpackLimits.h"

namespace {

// Compressed layers in a row that the reader unpacks: gzip of an rzip state
// is real, more is not.
constexpr int kMostLayers = 3;

void Refuse(RamLocation& out, const std::string& name, const std::string& reason) {
    out = RamLocation{};
    out.kind = RamLocation::refused;
    out.name = name;
    out.reason = reason;
}

// A file that quorvex-origin cannot give an offset for.
void RefuseWrapped(RamLocation& out, const std::string& name, bool compressed) {
    Refuse(out, name,
           "a " + name + ", which quorvex reads directly with no switch" +
               (compressed ? " (an offset into its unpacked bytes means nothing for the file "
                             "itself)"
                           : ""));
}

void ReadFilter(const InputFormat& row, ByteStream& bytes, Reading reading, RamLocation& out) {
    const std::string name = reading.prefix + row.name + "-compressed file";
    if (reading.depth == InputDepth::fileOnly) {
        RefuseWrapped(out, name, true);
        return;
    }
    if (reading.layers == kMostLayers) {
        Refuse(out, name, "compressed more than " + std::to_string(kMostLayers) + " times over");
        return;
    }
    if (reading.layers == 0) {
        reading.file->KeepDigest();
    }
    reading.prefix += std::string(row.name) + "-compressed ";
    ++reading.layers;
    row.unpack(bytes, reading, out);
}

void ReadFormat(const InputFormat& row, ByteStream& bytes, const Reading& reading,
                RamLocation& out) {
    if (row.wrapper && reading.depth == InputDepth::fileOnly) {
        RefuseWrapped(out, reading.prefix + row.name, false);
        return;
    }
    // The RAM of a compressed file is kept; that of a file read in place is
    // skipped.
    std::vector<std::uint8_t> ram;
    RamLocation found = row.find(bytes, reading.layers > 0 ? &ram : nullptr);
    const std::string name = reading.prefix + (found.name.empty() ? row.name : found.name);
    if (!found.Found() || bytes.Failed()) {
        // A reader that ended at a failure of the stream gives it; one that
        // found its RAM may still meet it at the stream's last check.
        Refuse(out, name, found.Found() ? bytes.failure : found.reason);
        return;
    }
    out = std::move(found);
    out.name = name;
    if (reading.layers > 0) {
        out.kind = RamLocation::ramUnpacked;
        out.ram = std::move(ram);
        out.unpackedSize = bytes.position;
    }
}

}  // namespace

void ReadLayer(ByteStream& bytes, Reading reading, RamLocation& out) {
    // One read for the first bytes of every format.
    std::uint8_t start[ByteStream::kPeekSize] = {};
    const std::size_t have = bytes.Peek(start, sizeof start);
    for (std::size_t i = 0; i < kInputFormatCount; ++i) {
        const InputFormat& row = kInputFormats[i];
        if ((row.onlyUnpacked && reading.layers == 0) || !row.recognise(start, have)) {
            continue;
        }
        if (row.kind == InputFormat::filter) {
            ReadFilter(row, bytes, reading, out);
        } else {
            ReadFormat(row, bytes, reading, out);
        }
        return;
    }
    out = RamLocation{};
}

RamLocation ReadInput(const ByteSource& file, InputDepth depth) {
    cSourceStream source(file);
    RamLocation location;
    Reading reading;
    reading.depth = depth;
    reading.file = &source;
    ReadLayer(source.Stream(), reading, location);
    if (location.kind == RamLocation::ramUnpacked && !source.FinishDigest(location.fileDigest)) {
        Refuse(location, location.name, "cannot read the file");
    }
    return location;
}

bool SameLocation(const RamLocation& first, const RamLocation& second) {
    return first.kind == second.kind && first.name == second.name &&
           first.machine == second.machine && first.bankZero == second.bankZero &&
           first.loadAddress == second.loadAddress && first.ramOffset == second.ramOffset &&
           first.ramLength == second.ramLength && first.unpackedSize == second.unpackedSize &&
           first.ram == second.ram && first.fileDigest == second.fileDigest;
}
