#include "InputFormats.h"

#include "filters/cGzipStream.h"
#include "filters/cRzipStream.h"
#include "formats/FrodoSnapshot.h"
#include "formats/ProgramFile.h"
#include "formats/RetroArchState.h"
#include "formats/ViceSnapshot.h"

namespace {

std::uint8_t* RamOf(std::vector<std::uint8_t>* ram) {
    if (ram == nullptr) {
        return nullptr;
    }
    ram->assign(kRamSize, 0);
    return ram->data();
}

void UnpackGzip(ByteStream& bytes, const Reading& reading, RamLocation& out) {
    cGzipStream gzip(bytes);
    ReadLayer(gzip.Stream(), reading, out);
}

void UnpackRzip(ByteStream& bytes, const Reading& reading, RamLocation& out) {
    cRzipStream rzip(bytes);
    std::string reason;
    if (!rzip.Open(reason)) {
        out = RamLocation{};
        out.kind = RamLocation::refused;
        out.name = reading.prefix + "file";
        out.reason = reason;
        return;
    }
    ReadLayer(rzip.Stream(), reading, out);
}

RamLocation FindRetroArch(ByteStream& bytes, std::vector<std::uint8_t>* ram) {
    return FindRetroArchRam(bytes, RamOf(ram));
}

RamLocation FindVice(ByteStream& bytes, std::vector<std::uint8_t>* ram) {
    SnapshotWalk walk;
    walk.ram = RamOf(ram);
    return FindSnapshotRam(bytes, walk);
}

RamLocation FindFrodo(ByteStream& bytes, std::vector<std::uint8_t>* ram) {
    return FindFrodoRam(bytes, RamOf(ram));
}

bool AnyBytes(const std::uint8_t* /*start*/, std::size_t /*have*/) { return true; }

}  // namespace

const InputFormat kInputFormats[] = {
    {"gzip", InputFormat::filter, cGzipStream::IsGzip, UnpackGzip, nullptr, false, false},
    {"rzip", InputFormat::filter, cRzipStream::IsRzip, UnpackRzip, nullptr, false, false},
    {"RetroArch state", InputFormat::format, IsRetroArchState, nullptr, FindRetroArch, true, false},
    {"VICE snapshot", InputFormat::format, IsViceSnapshot, nullptr, FindVice, false, false},
    {"Frodo snapshot", InputFormat::format, IsFrodoSnapshot, nullptr, FindFrodo, false, false},
    {"program file", InputFormat::format, IsWholeMemoryProgramStart, nullptr, FindProgramFile,
     false, true},
    {"memory dump", InputFormat::format, AnyBytes, nullptr, FindMemoryDump, false, true},
};
const std::size_t kInputFormatCount = sizeof kInputFormats / sizeof kInputFormats[0];
