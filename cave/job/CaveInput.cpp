#include "CaveInput.h"

#include <algorithm>
#include <cinttypes>
#include <cstdio>
#include <iostream>

#include "ByteStream.h"
#include "FileSource.h"
#include "HexText.h"
#include "InputReader.h"
#include "VersionHint.h"
#include "cFile.h"
#include "cFileException.h"
#include "cFileMapping.h"
#include "cFileStamp.h"
#include "cMappedView.h"

namespace {

constexpr const char* kInputShrank = "!Input file shrank before it could be read!";
constexpr const char* kInputChanged = "!Input file changed during the run!";

// Room beyond the window's first byte for every block the drawing reads:
// the blocks lie at 16-bit addresses, none longer than 4 KiB.
constexpr std::uint64_t kWindowReach = 0x10000 + 0x1000;

// The bytes of the input that the view must hold: the whole file, or,
// where a view is a copy made whole (kViewsAreCopies), the file up to the
// end of what the window can reach, so that drawing from a large file does
// not copy it whole.
std::uint64_t ViewLength(const CaveRun& run) {
    if (!kViewsAreCopies) {
        return run.length;
    }
    const std::uint64_t start = run.IsContainer() ? run.contents.ramOffset : run.window.origin;
    return std::min<std::uint64_t>(run.length, start + kWindowReach);
}

}  // namespace

bool MeasureInput(CaveRun& run) {
    std::cout << "Opened input file : \"" << run.input.GetFullPath() << '"';
    run.length = run.input.GetLength();
    // A later stamp with other contents marks means another program changed
    // the file during the run.
    run.measured = std::make_unique<cFileStamp>(run.input);
    std::cout << std::endl;
    std::cout << " : Length is " << run.length << std::endl;
    return run.length != 0 || Refuse("!Input file is empty!");
}

bool ReadContents(CaveRun& run, std::uint16_t& origin) {
    origin = run.layout.origin;
    if (!run.layout.origin_given) {
        run.contents = ReadInput(FileSource(run.input, run.length));
        if (run.contents.kind == RamLocation::refused) {
            return Refuse(RefusalLine(run.contents).c_str());
        }
        if (run.IsContainer()) {
            Say(ReadingLine(run.contents).c_str());
            return true;
        }
    }
    // The window would end before it starts.
    return origin <= run.length || Refuse("!Origin is beyond the end of the input file!");
}

std::string ReadingLine(const RamLocation& location) {
    std::string line = "Reading " + location.name;
    if (!location.machine.empty()) {
        line += " (" + location.machine + ")";
    }
    if (location.loadAddress) {
        line += " (load address $0000)";
    }
    line += std::string(": RAM") + (location.bankZero ? " bank 0" : "") + " at offset " +
            HexText(location.ramOffset);
    if (location.kind == RamLocation::ramUnpacked) {
        line += " of " + std::to_string(location.unpackedSize) + " unpacked bytes";
    }
    return line;
}

// The file is read by its content; a raw dump that happens to begin like a
// format is read as it is with an origin given.
std::string RefusalLine(const RamLocation& location) {
    return "!Input file is a " + location.name + " that cannot be read: " + location.reason +
           " (/o:0 reads it as a raw dump)!";
}

bool CheckBlocks(CaveRun& run, std::uint16_t origin) {
    const DumpLayout& layout = run.layout;
    DumpWindow& window = run.window;
    window.base_addr = layout.base_addr;
    if (run.IsContainer()) {
        // A snapshot's window ends with its RAM.
        window.origin = 0;
        window.end = std::uint64_t{layout.base_addr} + run.contents.ramLength;
    } else {
        window.origin = origin;
        window.end = std::uint64_t{layout.base_addr} + (run.length - origin);
    }

    char range[64];
    // The last address the window covers; an empty window from $0000 shows
    // $ffffffff, as the 32-bit end would.
    const std::uint64_t last = window.end == 0 ? 0xffffffffu : window.end - 1;
    std::snprintf(range, sizeof range, "Active mapping : $%04x - $%" PRIx64,
                  static_cast<unsigned>(window.base_addr), last);
    Say(range);

    if (!window.Covers(layout.coldata, kColourBytes)) {
        return Refuse("!Buffered colour info not in mapping!");
    }
    if (!window.Covers(layout.chardata, kCharSetBytes)) {
        return Refuse("!Character set not in mapping!");
    }
    return window.Covers(layout.excave, kCaveBytes) || Refuse("!Expanded cave not in mapping!");
}

// A dump emptied since it was measured cannot be mapped at all, and may be
// filled again by now, as a program saving it anew does: a dump that is not
// as measured was changed under the run.
bool MapInputAsMeasured(CaveRun& run, cFileMapping& mapping, cMappedView& view) {
    if (!run.DrawsFromFile()) {
        return true;
    }
    try {
        mapping.Create(run.input, kPageReadOnly, 0, false, nullptr, true);
    } catch (const cFileException&) {
        const cFileStamp now(run.input);
        if (now.GetSize() < run.length) {
            return Refuse(kInputShrank);
        }
        if (!now.SameContents(*run.measured)) {
            return Refuse(kInputChanged);
        }
        throw;
    }
    const std::uint64_t length = ViewLength(run);
    view.Map(mapping, kFileMapRead, 0,
             length == run.length ? 0 : static_cast<std::uint32_t>(length));
    return true;
}

// The window may only cover bytes the view really holds. It starts at the
// view's first byte, at the RAM of a snapshot in the file, or at the RAM
// unpacked from a compressed one.
bool ViewHoldsInput(CaveRun& run, const cMappedView& view) {
    if (run.DrawsFromFile() && view.GetSize() < ViewLength(run)) {
        return Refuse(kInputShrank);
    }
    const auto* base = static_cast<const std::uint8_t*>(view.GetBase());
    switch (run.contents.kind) {
        case RamLocation::ramInFile:
            run.window.bytes = base + run.contents.ramOffset;
            break;
        case RamLocation::ramUnpacked:
            run.window.bytes = run.contents.ram.data();
            break;
        default:
            run.window.bytes = base;
            break;
    }
    return true;
}

const std::uint8_t* OtherVersionCave(const CaveRun& run) {
    const std::uint16_t other = OtherVersionExcave(run.layout.version_no);
    if (run.layout.excave_given || !run.window.Covers(other, kExpandedCaveBytes)) {
        return nullptr;
    }
    return run.window.PointerAt(other);
}

namespace {

// A compressed file: its bytes read again plainly, as one digest, against
// the digest of the bytes the reading unpacked (a file changed between two
// of its pieces while it was read, and back, differs from both). A snapshot
// in the file: read again, as the file is now (a program that saved it anew
// through a mapping of its own may have moved the RAM without moving the
// time); its RAM was drawn from the mapping, whose blocks the drawing
// compares itself. A raw dump is not read twice.
bool SameBytesAsRead(const CaveRun& run) {
    const ByteSource file = FileSource(run.input, run.length);
    switch (run.contents.kind) {
        case RamLocation::ramUnpacked: {
            Digest now{};
            return DigestFile(file, now) && now == run.contents.fileDigest;
        }
        case RamLocation::ramInFile:
            return SameLocation(run.contents, ReadInput(file));
        default:
            return true;
    }
}

}  // namespace

// The bytes drawn from, then the file's size and modification time: a
// rewrite that the comparison missed (made and undone while the run drew)
// still moves the time.
bool InputUnchanged(const CaveRun& run, bool blocksUnchanged) {
    return (blocksUnchanged && run.measured->GetSize() == run.length && SameBytesAsRead(run) &&
            cFileStamp(run.input).SameContents(*run.measured)) ||
           Refuse(kInputChanged);
}
