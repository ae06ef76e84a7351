/*
 * Copies the C64 memory that the dump window covers into a private buffer and names the live cave
 * from that buffer. NameFromDump makes the copy first and reads the table after it, so the mapped
 * bytes are read only in CopyRam, under the fault guard. A difference seen while copying does not
 * fail the call; it clears the caller's flag.
 */
#include "CaveTableRead.h"

#include <cstring>

#include "CaveRun.h"
#include "CaveTable.h"
#include "DumpWindow.h"
#include "GuardMappedAccess.h"

namespace {

constexpr const char* kInputFault = "!Input file was cut short or could not be read!";
constexpr std::uint32_t kRamEnd = 0x10000;

// What the copy works on under the guard: plain bytes only.
struct RamCopy {
    const std::uint8_t* mapped;
    std::uint8_t* copy;
    std::uint32_t count;
    bool unchanged;
};

void CopyRam(void* context) noexcept {
    RamCopy& ram = *static_cast<RamCopy*>(context);
    std::memcpy(ram.copy, ram.mapped, ram.count);
    // The second read of the mapping shows a write that landed after the copy was taken.
    ram.unchanged = std::memcmp(ram.copy, ram.mapped, ram.count) == 0;
}

}  // namespace

C64Memory DumpRam::Memory() const {
    C64Memory memory;
    memory.bytes = bytes.empty() ? nullptr : bytes.data();
    memory.firstAddress = first;
    memory.end = end;
    return memory;
}

bool CopyDumpRam(const DumpWindow& window, const cMappedView& view, DumpRam& ram, bool& unchanged) {
    ram.first = window.base_addr;
    // Compared in 64 bits before the cast: an end of 0x10002 becomes 0x10000, one of 0x9000 stays.
    ram.end = window.end < kRamEnd ? static_cast<std::uint32_t>(window.end) : kRamEnd;
    // An empty window succeeds with no bytes, and unchanged keeps its value.
    if (ram.end <= ram.first) {
        ram.end = ram.first;
        ram.bytes.clear();
        return true;
    }
    ram.bytes.assign(ram.end - ram.first, 0);
    RamCopy copy{window.PointerAt(ram.first), ram.bytes.data(), ram.end - ram.first, true};
    if (GuardMappedAccess({&view}, CopyRam, &copy) != nullptr) {
        return Refuse(kInputFault);
    }
    // Combined with the old value, so a difference found earlier is not forgotten.
    unchanged = unchanged && copy.unchanged;
    return true;
}

bool NameFromDump(const DumpWindow& window, const cMappedView& view, const std::uint8_t* lattice,
                  LiveCaveName& naming, bool& unchanged) {
    DumpRam ram;
    if (!CopyDumpRam(window, view, ram, unchanged)) {
        return false;
    }
    naming = NameLiveCave(ReadCaveTable(ram.Memory()), lattice);
    return true;
}
