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

// The refusal for bytes that ended early: the stream's own failure, or the
// walk's reason when the bytes simply ran out.
RamLocation Short(const ByteStream& bytes, std::string reason) {
    return Refuse(bytes.Failed() ? bytes.failure : std::move(reason));
}

}  // namespace

bool IsViceSnapshot(const std::uint8_t* start, std::size_t have) {
    return have >= kMagicSize && std::memcmp(start, kSnapshotSignature, kMagicSize) == 0;
}

bool HasSnapshotSignature(const ByteSource& file) {
    std::array<unsigned char, kMagicSize> magic{};
    return file.size >= kMagicSize && file.ReadAt(0, magic.data(), kMagicSize) &&
           std::memcmp(magic.data(), kSnapshotSignature, kMagicSize) == 0;
}

RamLocation FindSnapshotRam(ByteStream& bytes, const SnapshotWalk& walk) {
    std::array<unsigned char, kMagicSize + kHeaderRest> header{};
    if (bytes.Read(header.data(), kMagicSize) < kMagicSize) {
        return Short(bytes, "not a VICE snapshot (the file is shorter than the snapshot header)");
    }
    if (std::memcmp(header.data(), kSnapshotSignature, kMagicSize) != 0) {
        return Refuse("not a VICE snapshot (no \"VICE Snapshot File\" header)");
    }
    if (bytes.Read(header.data() + kMagicSize, kHeaderRest) < kHeaderRest) {
        return Short(bytes, "snapshot cut short in its header");
    }
    Bytes name = header.data() + kMagicSize + 2;
    const Machine* machine = nullptr;
    for (const Machine& known : kMachines) {
        if (NameIs(name, known.name)) {
            machine = &known;
        }
    }
    if (machine == nullptr) {
        return Refuse("snapshot of a \"" + NameText(name) +
                      "\", not of a C64 or C128 (VICE's x64, x64sc or x128)");
    }

    // The version block, written since VICE 3.0, comes before the modules.
    std::array<unsigned char, kVersionBlockSize> version{};
    if (bytes.Peek(version.data(), kVersionMagicSize) == kVersionMagicSize &&
        std::memcmp(version.data(), kVersionMagic, kVersionMagicSize) == 0 &&
        bytes.Read(version.data(), kVersionBlockSize) < kVersionBlockSize) {
        return Short(bytes, "snapshot cut short in its version block");
    }
    if (bytes.Failed()) {
        return Refuse(bytes.failure);
    }

    // Every module of the chain must fit the stream, and the last one must
    // end where the stream ends: a file cut short anywhere is refused.
    const std::uint32_t ramStart = kModuleHeaderSize + machine->ramInBody;
    bool haveMemory = false;
    std::uint64_t memoryOffset = 0;
    std::uint32_t memorySize = 0;
    for (;;) {
        const std::uint64_t offset = bytes.position;
        std::array<unsigned char, kModuleHeaderSize> module{};
        const std::uint64_t got = bytes.Read(module.data(), kModuleHeaderSize);
        if (bytes.Failed()) {
            return Refuse(bytes.failure);
        }
        if (got == 0) {
            break;
        }
        if (std::all_of(module.begin(), module.begin() + static_cast<std::ptrdiff_t>(got),
                        [](unsigned char c) { return c == 0; })) {
            if (!bytes.OnlyZerosLeft()) {
                return Short(bytes,
                             "broken module chain: bytes other than zero in the padding "
                             "after the modules at " +
                                 HexText(offset));
            }
            break;
        }
        if (got < kModuleHeaderSize) {
            return Refuse("broken module chain: " + std::to_string(got) + " bytes at " +
                          HexText(offset) + " are too few for a module header");
        }
        const std::uint32_t moduleSize =
            static_cast<std::uint32_t>(LittleEndian(module.data() + kNameSize + 2, 4));
        // Made only for a refusal: a chain may hold millions of modules.
        const auto where = [&module, offset] {
            return "module \"" + NameText(module.data()) + "\" at " + HexText(offset);
        };
        if (moduleSize < kModuleHeaderSize) {
            return Refuse("broken module chain: " + where() + " gives a size of " +
                          std::to_string(moduleSize) + " bytes, less than its header");
        }
        std::uint64_t body = moduleSize - kModuleHeaderSize;
        std::uint64_t read = 0;
        if (!haveMemory && NameIs(module.data(), machine->memoryModule)) {
            haveMemory = true;
            memoryOffset = offset;
            memorySize = moduleSize;
            if (moduleSize >= ramStart + kRamSize) {
                read = bytes.Skip(machine->ramInBody);
                if (read == machine->ramInBody) {
                    read += bytes.Read(walk.ram, kRamSize);
                }
            }
        }
        read += bytes.Skip(body - read);
        if (read < body) {
            return Short(bytes, "broken module chain: " + where() + " gives a size of " +
                                    std::to_string(moduleSize) +
                                    " bytes, past the end of the file");
        }
    }

    const std::string memoryName = machine->memoryModule;
    if (!haveMemory) {
        return Refuse("no " + memoryName + " module in the snapshot");
    }
    if (memorySize < ramStart + kRamSize) {
        return Refuse("module \"" + memoryName + "\" at " + HexText(memoryOffset) +
                      " is too small (" + std::to_string(memorySize) +
                      " bytes) to hold 64 KiB of RAM");
    }
    RamLocation result;
    result.kind = RamLocation::ramInFile;
    result.ramOffset = memoryOffset + ramStart;
    result.ramLength = kRamSize;
    result.machine = machine->name;
    result.bankZero = machine->bankZero;
    return result;
}

RamLocation FindSnapshotRam(const ByteSource& file) {
    cSourceStream stream(file);
    return FindSnapshotRam(stream.Stream(), SnapshotWalk{});
}
