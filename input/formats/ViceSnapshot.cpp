#include "ViceSnapshot.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <utility>

#include "HexText.h"
#include "LittleEndian.h"

namespace {

using Bytes = const unsigned char*;

constexpr std::size_t kMagicSize = kSnapshotSignatureSize;  // 19
constexpr std::size_t kNameSize = 16;
// Two format version bytes, machine name.
constexpr std::size_t kHeaderRest = 2 + kNameSize;
constexpr char kVersionMagic[] = "VICE Version\x1A";
constexpr std::size_t kVersionMagicSize = sizeof kVersionMagic - 1;  // 13
// Its magic, four version bytes and a four-byte revision.
constexpr std::size_t kVersionBlockSize = kVersionMagicSize + 4 + 4;  // 21
// Name, major, minor, size.
constexpr std::size_t kModuleHeaderSize = kNameSize + 1 + 1 + 4;  // 22

// A machine whose RAM the walk reads: its memory module, and the bytes of
// that module's body before the RAM.
struct Machine {
    const char* name;
    const char* memoryModule;
    std::uint32_t ramInBody;
    bool bankZero;  // the RAM is the first of several banks
};
// C64MEM: CPU port data and direction, EXROM, GAME. C128MEM: the MMU's 11
// registers.
constexpr Machine kMachines[] = {
    {"C64", "C64MEM", 4, false}, {"C64SC", "C64MEM", 4, false}, {"C128", "C128MEM", 11, true}};

// Whether a NUL-padded name field holds exactly `name`.
bool NameIs(Bytes field, const char* name) {
    const std::size_t length = std::strlen(name);
    if (std::memcmp(field, name, length) != 0) {
        return false;
    }
    for (std::size_t i = length; i < kNameSize; ++i) {
        if (field[i] != 0) {
            return false;
        }
    }
    return true;
}

// A name field as text for a message: up to its first NUL, with anything
// that is not printable ASCII shown as '?'.
std::string NameText(Bytes field) {
    std::string text;
    for (std::size_t i = 0; i < kNameSize && field[i] != 0; ++i) {
        const unsigned char c = field[i];
        text += (c >= 0x20 && c < 0x7F) ? static_cast<char>(c) : '?';
    }
    return text;
}

RamLocation Refuse(std::string reason) {
    RamLocation result;
    result.kind = RamLocation::refused;
    result.reason = std::move(reason);
    return result;
}

// The reason for bytes that ended early: the stream's own failure, or the
// walk's reason when the bytes simply ran out.
std::string ShortReason(const ByteStream& bytes, std::string reason) {
    return bytes.Failed() ? bytes.failure : std::move(reason);
}

// The first step, the file header: the machine it names, or null with the
// reason.
const Machine* ReadHeader(ByteStream& bytes, std::string& reason) {
    std::array<unsigned char, kMagicSize + kHeaderRest> header{};
    if (bytes.Read(header.data(), kMagicSize) < kMagicSize) {
        reason = ShortReason(bytes,
                             "not a VICE snapshot (the file is shorter than the snapshot header)");
        return nullptr;
    }
    if (std::memcmp(header.data(), kSnapshotSignature, kMagicSize) != 0) {
        reason = "not a VICE snapshot (no \"VICE Snapshot File\" header)";
        return nullptr;
    }
    if (bytes.Read(header.data() + kMagicSize, kHeaderRest) < kHeaderRest) {
        reason = ShortReason(bytes, "snapshot cut short in its header");
        return nullptr;
    }
    Bytes name = header.data() + kMagicSize + 2;
    for (const Machine& known : kMachines) {
        if (NameIs(name, known.name)) {
            return &known;
        }
    }
    reason = "snapshot of a \"" + NameText(name) +
             "\", not of a C64 or C128 (VICE's x64, x64sc or x128)";
    return nullptr;
}

// The second step: the version block, written since VICE 3.0, comes before
// the modules and is skipped. False, with the reason, when it is cut short.
bool SkipVersionBlock(ByteStream& bytes, std::string& reason) {
    std::array<unsigned char, kVersionBlockSize> version{};
    if (bytes.Peek(version.data(), kVersionMagicSize) == kVersionMagicSize &&
        std::memcmp(version.data(), kVersionMagic, kVersionMagicSize) == 0 &&
        bytes.Read(version.data(), kVersionBlockSize) < kVersionBlockSize) {
        reason = ShortReason(bytes, "snapshot cut short in its version block");
        return false;
    }
    if (bytes.Failed()) {
        reason = bytes.failure;
        return false;
    }
    return true;
}

// Where the chain holds the machine's memory module (its first one).
struct MemoryModule {
    bool found = false;
    std::uint64_t offset = 0;
    std::uint32_t size = 0;
};

// What one module's header tells the walk.
enum class Link {
    module,  // a module follows: its header was read
    end,     // the chain ended where the stream did, or zero padding follows
    broken,  // the reason says why
};

// What a module header that the walk read (got bytes of it, into module)
// tells when it may be no module's: the end of the chain, zero padding, or
// a chain broken here (reason says why). Asked only when the bytes ran
// short, the stream failed or the header begins with a zero byte, so that
// the walk past a long chain of modules stays one plain loop.
Link EndOfChain(ByteStream& bytes, std::uint64_t offset,
                const std::array<unsigned char, kModuleHeaderSize>& module, std::uint64_t got,
                std::string& reason) {
    if (bytes.Failed()) {
        reason = bytes.failure;
        return Link::broken;
    }
    if (got == 0) {
        return Link::end;
    }
    if (std::all_of(module.begin(), module.begin() + static_cast<std::ptrdiff_t>(got),
                    [](unsigned char c) { return c == 0; })) {
        if (!bytes.OnlyZerosLeft()) {
            reason = ShortReason(bytes,
                                 "broken module chain: bytes other than zero in the padding "
                                 "after the modules at " +
                                     HexText(offset));
            return Link::broken;
        }
        return Link::end;
    }
    if (got < kModuleHeaderSize) {
        reason = "broken module chain: " + std::to_string(got) + " bytes at " + HexText(offset) +
                 " are too few for a module header";
        return Link::broken;
    }
    return Link::module;
}

// The body bytes of the memory module read up to its RAM's end: the bytes
// before the RAM skipped, the RAM read into ram (skipped when null). None
// for a module too small to hold the RAM: it is refused after the walk.
std::uint64_t ReadMemoryBody(ByteStream& bytes, const Machine& machine, std::uint32_t moduleSize,
                             std::uint8_t* ram) {
    if (moduleSize < kModuleHeaderSize + machine.ramInBody + kRamSize) {
        return 0;
    }
    std::uint64_t read = bytes.Skip(machine.ramInBody);
    if (read == machine.ramInBody) {
        read += bytes.Read(ram, kRamSize);
    }
    return read;
}

// The third step, one module at a time: the module chain to the end of the
// stream. Every module must fit the stream, and the last one must end where
// the stream ends: a file cut short anywhere is refused. Returns the reason
// of a broken chain, empty for a whole one. No object that needs destroying
// lives across the loop's reads (a build with exceptions as calls through
// the runtime, the web build's, would pay for one at every module).
std::string WalkChain(ByteStream& bytes, const Machine& machine, std::uint8_t* ram,
                      MemoryModule& memory) {
    for (;;) {
        const std::uint64_t offset = bytes.position;
        std::array<unsigned char, kModuleHeaderSize> module{};
        const std::uint64_t got = bytes.Read(module.data(), kModuleHeaderSize);
        if (got < kModuleHeaderSize || module[0] == 0 || bytes.Failed()) {
            std::string reason;
            const Link link = EndOfChain(bytes, offset, module, got, reason);
            if (link != Link::module) {
                return reason;
            }
        }
        const std::uint32_t moduleSize =
            static_cast<std::uint32_t>(LittleEndian(module.data() + kNameSize + 2, 4));
        // Made only for a refusal: a chain may hold millions of modules.
        const auto where = [&module, offset] {
            return "module \"" + NameText(module.data()) + "\" at " + HexText(offset);
        };
        if (moduleSize < kModuleHeaderSize) {
            return "broken module chain: " + where() + " gives a size of " +
                   std::to_string(moduleSize) + " bytes, less than its header";
        }
        const std::uint64_t body = moduleSize - kModuleHeaderSize;
        std::uint64_t read = 0;
        if (!memory.found && NameIs(module.data(), machine.memoryModule)) {
            memory = MemoryModule{true, offset, moduleSize};
            read = ReadMemoryBody(bytes, machine, moduleSize, ram);
        }
        read += bytes.Skip(body - read);
        if (read < body) {
            return ShortReason(bytes, "broken module chain: " + where() + " gives a size of " +
                                          std::to_string(moduleSize) +
                                          " bytes, past the end of the file");
        }
    }
}

// The last step: the RAM in the memory module the chain holds, or the
// refusal of a chain without one or with one too small for the RAM.
RamLocation LocateRam(const Machine& machine, const MemoryModule& memory) {
    const std::string memoryName = machine.memoryModule;
    const std::uint32_t ramStart = kModuleHeaderSize + machine.ramInBody;
    if (!memory.found) {
        return Refuse("no " + memoryName + " module in the snapshot");
    }
    if (memory.size < ramStart + kRamSize) {
        return Refuse("module \"" + memoryName + "\" at " + HexText(memory.offset) +
                      " is too small (" + std::to_string(memory.size) +
                      " bytes) to hold 64 KiB of RAM");
    }
    RamLocation result;
    result.kind = RamLocation::ramInFile;
    result.ramOffset = memory.offset + ramStart;
    result.ramLength = kRamSize;
    result.machine = machine.name;
    result.bankZero = machine.bankZero;
    return result;
}

}  // namespace

bool IsViceSnapshot(const std::uint8_t* start, std::size_t have) {
    return have >= kMagicSize && std::memcmp(start, kSnapshotSignature, kMagicSize) == 0;
}

RamLocation FindSnapshotRam(ByteStream& bytes, std::vector<std::uint8_t>* ram) {
    const Machine* machine = nullptr;
    {
        std::string reason;
        machine = ReadHeader(bytes, reason);
        if (machine == nullptr || !SkipVersionBlock(bytes, reason)) {
            return Refuse(std::move(reason));
        }
    }
    MemoryModule memory;
    std::string broken = WalkChain(bytes, *machine, RamBuffer(ram), memory);
    if (!broken.empty()) {
        return Refuse(std::move(broken));
    }
    return LocateRam(*machine, memory);
}

RamLocation FindSnapshotRam(const ByteSource& file) {
    cSourceStream stream(file);
    return FindSnapshotRam(stream.Stream(), nullptr);
}
