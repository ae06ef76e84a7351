#include "ProgramFile.h"

namespace {

// The size of a program file of the whole memory: the load address, then
// the 64 KiB.
constexpr std::uint64_t kWholeMemoryProgram = 2 + kRamSize;

RamLocation ReadMemory(ByteStream& bytes, std::vector<std::uint8_t>* given, bool program) {
    // The bytes are read whichever: the name and the length depend on them.
    std::vector<std::uint8_t> unasked;
    std::vector<std::uint8_t>& ram = given != nullptr ? *given : unasked;
    ram.resize(kKeptDump);
    const std::uint64_t kept = bytes.Read(ram.data(), kKeptDump);
    ram.resize(static_cast<std::size_t>(kept));
    bytes.Skip(~std::uint64_t{0});
    program = program && bytes.position == kWholeMemoryProgram;
    RamLocation result;
    result.name = program ? "program file" : "memory dump";
    if (bytes.Failed()) {
        result.kind = RamLocation::refused;
        result.name = kept == 0 ? "file" : result.name;
        result.reason = bytes.failure;
        return result;
    }
    result.kind = RamLocation::ramInFile;
    result.loadAddress = program;
    result.ramOffset = program ? 2 : 0;
    result.ramLength = bytes.position - result.ramOffset;
    if (program) {
        ram.erase(ram.begin(), ram.begin() + 2);
    }
    return result;
}

}  // namespace

bool IsWholeMemoryProgramStart(const std::uint8_t* start, std::size_t have) {
    return have >= 2 && start[0] == 0 && start[1] == 0;
}

bool IsMemoryDump(const std::uint8_t* /*start*/, std::size_t /*have*/) { return true; }

RamLocation FindProgramFile(ByteStream& bytes, std::vector<std::uint8_t>* ram) {
    return ReadMemory(bytes, ram, true);
}

RamLocation FindMemoryDump(ByteStream& bytes, std::vector<std::uint8_t>* ram) {
    return ReadMemory(bytes, ram, false);
}
