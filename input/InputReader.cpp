#include "InputReader.h"

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "ByteStream.h"
#include "InputFormats.h"
#include "filters/cFilterStream.h"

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

// The filters stacked over the file's stream, each reading the stream of
// the one below it (its upstream); the format reads the stream on top.
// Taken down from the top.
class cFilterStack {
public:
    explicit cFilterStack(ByteStream& file) : top(&file) {}
    cFilterStack(const cFilterStack&) = delete;
    cFilterStack& operator=(const cFilterStack&) = delete;
    ~cFilterStack() {
        while (!filters.empty()) {
            filters.pop_back();
        }
    }

    ByteStream& Top() { return *top; }
    int Layers() const { return static_cast<int>(filters.size()); }
    void Push(std::unique_ptr<cFilterStream> filter) {
        top = &filter->Stream();
        filters.push_back(std::move(filter));
    }

private:
    ByteStream* top;
    std::vector<std::unique_ptr<cFilterStream>> filters;
};

// What the reader knows while it goes up the stack.
struct Reading {
    InputDepth depth = InputDepth::unpack;
    std::string prefix;  // "gzip-compressed ", one per layer
};

// Stacks the filter of the row over the stream on top; false, with out the
// refusal, when it cannot.
bool StackFilter(const InputFormat& row, cSourceStream& file, cFilterStack& stack, Reading& reading,
                 RamLocation& out) {
    const std::string name = reading.prefix + row.name + "-compressed file";
    if (reading.depth == InputDepth::fileOnly) {
        RefuseWrapped(out, name, true);
        return false;
    }
    if (stack.Layers() == kMostLayers) {
        Refuse(out, name, "compressed more than " + std::to_string(kMostLayers) + " times over");
        return false;
    }
    if (stack.Layers() == 0) {
        // The file's own stream keeps a digest of its bytes once a filter
        // reads them.
        file.KeepDigest();
    }
    reading.prefix += std::string(row.name) + "-compressed ";
    std::string reason;
    std::unique_ptr<cFilterStream> filter = row.open(stack.Top(), reason);
    if (filter == nullptr) {
        Refuse(out, reading.prefix + "file", reason);
        return false;
    }
    stack.Push(std::move(filter));
    return true;
}

void ReadFormat(const InputFormat& row, ByteStream& bytes, bool unpacked, const Reading& reading,
                RamLocation& out) {
    if (row.wrapper && reading.depth == InputDepth::fileOnly) {
        RefuseWrapped(out, reading.prefix + row.name, false);
        return;
    }
    // The RAM of a compressed file is kept; that of a file read in place is
    // skipped.
    std::vector<std::uint8_t> ram;
    RamLocation found = row.find(bytes, unpacked ? &ram : nullptr);
    const std::string name = reading.prefix + (found.name.empty() ? row.name : found.name);
    if (!found.Found() || bytes.Failed()) {
        // A reader that ended at a failure of the stream gives it; one that
        // found its RAM may still meet it at the stream's last check.
        Refuse(out, name, found.Found() ? bytes.failure : found.reason);
        return;
    }
    out = std::move(found);
    out.name = name;
    if (unpacked) {
        out.kind = RamLocation::ramUnpacked;
        out.ram = std::move(ram);
        out.unpackedSize = bytes.position;
    }
}

}  // namespace

RamLocation ReadInput(const ByteSource& file, InputDepth depth) {
    cSourceStream source(file);
    cFilterStack stack(source.Stream());
    Reading reading;
    reading.depth = depth;
    RamLocation location;
    // Each pass recognises the stream on top by its first bytes (one read
    // for every row) and either stacks a filter over it or reads the format
    // it holds. A file read in place that no row recognises is a raw dump.
    for (;;) {
        std::uint8_t start[ByteStream::kPeekSize] = {};
        const std::size_t have = stack.Top().Peek(start, sizeof start);
        const bool unpacked = stack.Layers() > 0;
        const InputFormat* row = RecogniseInput(start, have, unpacked);
        if (row == nullptr) {
            break;
        }
        if (row->kind == InputFormat::format) {
            ReadFormat(*row, stack.Top(), unpacked, reading, location);
            break;
        }
        if (!StackFilter(*row, source, stack, reading, location)) {
            break;
        }
    }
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
