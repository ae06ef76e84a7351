// Fuzz target over the cave job: a dump and a DumpLayout made from the
// fuzzer's bytes, rendered to a picture file in a private scratch directory.
//
// Input layout, one of two:
// - An input that begins with the VICE snapshot signature ("VICE Snapshot
//   File" and 0x1A), the gzip signature, RetroArch's rzip or container
//   signatures or a Frodo snapshot's is the dump itself, run with the
//   default layout and no /o switch, as "quorvex cave.vsf cave.bmp" runs: a
//   real snapshot file, compressed or not, is a seed as it is.
// - Any other input:
//   bytes 0-13   the seven DumpLayout fields, 16-bit little-endian each, in
//                the order base_addr, origin, version_no, excave, coldata,
//                chardata, lattice (missing bytes count as 0);
//   bytes 14-16  the dump's length, 24-bit little-endian, taken modulo
//                kLengthRange (so any length up to 256 KiB - 1 is one small
//                input away, also those that put blocks past $FFFF); the top
//                bit of byte 16 set means no /o switch: origin stays 0 and a
//                dump that begins with the signature is read as a snapshot;
//                bits 2-4 of byte 16 (above the length's 18 bits) choose the
//                output's name, and so its format: 1 .png, 2 .txt, 3 .json,
//                4 .bd, any other .bmp;
//   bytes 17-    the dump's content, repeated to fill its length (zeros when
//                there are none).
//
// What every run must show, checked against a plain model of the job:
// - without /o, for a dump that begins with the VICE signature, the RAM
//   offset that a plain model of the module chain finds, announced in the
//   exact line, and then everything below for the 64 KiB window of that
//   RAM; or, when the model finds none, status 1 with the exact refusal line
//   and the reason that quorvex-origin's own reading of the same bytes
//   gives; for the other formats the same with the input reader's own
//   answer (its line or its refusal, and the RAM it found), against which
//   the picture is checked;
// - status 1 with the exact refusal text for an empty dump, an origin past
//   its end and each block outside the window, and then no picture file;
// - status 0 otherwise, with the exact report (including the lattice
//   warning exactly when the lattice lies outside the window), and a picture
//   of the exact size whose headers never vary, whose pixel bytes are all
//   fill bytes, and whose pixels on two cell rows match the model's reading
//   of the dump (character codes, character rows, colours and out-box
//   frames, addresses read on past $FFFF without wrapping);
// - for the outputs chosen by name: the text map, the JSON and the cave
//   file refused with "!Lattice not in mapping!" before "Creating cave file..."
//   when the lattice lies outside the window, the cave file refused with the
//   encoder's line for a code the game does not use, and otherwise a file
//   of exactly the bytes the encoders make of the model's lattice, colours,
//   the live cave named from the cave table of the window's RAM below
//   $10000 (the data outputs only) and (for the PNG) its whole picture;
// - the dump file byte for byte as it was written;
// - no cFileException: the files here are healthy.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <iostream>
#include <string>
#include <vector>

#include <sstream>

#include "CaveTable.h"
#include "FuzzSupport.h"
#include "InputFormats.h"
#include "InputReader.h"
#include "MemoryFile.h"
#include "TempDir.h"
#include "cFileException.h"
#include "cHeldOutput.h"
#include "formats/ViceSnapshot.h"
#include "job/CaveInput.h"
#include "job/DumpLayout.h"
#include "job/RenderCave.h"
#include "outputs/BdcffFile.h"
#include "outputs/CaveJson.h"
#include "outputs/LiveCaveName.h"
#include "outputs/OutputFormat.h"
#include "outputs/PngFile.h"
#include "outputs/TextMap.h"
#include "picture/C64Palette.h"

namespace {

constexpr std::uint32_t kLengthRange = 1u << 18;
constexpr std::size_t kHeaderBytes = 17;
constexpr std::uint8_t kNoOriginSwitch = 0x80;  // in byte 16
// Whether the bytes begin with the signature of a filter or a format that
// the input reader reads in a file as it is, by its own table.
bool StartsWithFormat(const std::uint8_t* data, std::size_t size) {
    return RecogniseInput(data, size, false) != nullptr;
}

// The input reader's answer for the bytes, which must read only inside them.
RamLocation ReadWithReader(const std::string& bytes) {
    cMemoryFile file(bytes);
    RamLocation location = ReadInput(file.Source());
    if (file.ReadPastEnd()) {
        fuzz::Fail("the input reader read past the end of the file");
    }
    return location;
}

// The model of a snapshot's module chain: the file offset of the RAM, or -1
// when the snapshot gives none. The header is 37 bytes, 58 with the version
// block; each module names itself in 16 NUL-padded bytes and counts its own
// 22-byte header in its little-endian size; the chain ends exactly at the
// end of the file; the RAM follows C64MEM's header and 4 port bytes, or, in
// a C128's snapshot, C128MEM's header and the MMU's 11 registers. Zero
// bytes after the last module, to the end of the file, are padding.
long long ModelSnapshotRam(const std::string& file, std::string& machine) {
    const auto byte = [&file](std::size_t at) { return static_cast<unsigned char>(file[at]); };
    const auto named = [&file](std::size_t at, const char* name) {
        char field[16] = {};
        std::memcpy(field, name, std::strlen(name));
        return file.compare(at, 16, field, 16) == 0;
    };
    if (file.size() < 37 || !(named(21, "C64") || named(21, "C64SC") || named(21, "C128"))) {
        return -1;
    }
    machine = named(21, "C128") ? "C128" : named(21, "C64") ? "C64" : "C64SC";
    const char* memoryName = machine == "C128" ? "C128MEM" : "C64MEM";
    const std::uint64_t before = machine == "C128" ? 33 : 26;
    std::size_t at = 37;
    if (file.compare(37, 13, "VICE Version\x1A", 13) == 0) {
        if (file.size() < 58) {
            return -1;
        }
        at = 58;
    }
    long long memory = -1;
    std::uint64_t memorySize = 0;
    while (at < file.size()) {
        const std::size_t header = std::min<std::size_t>(22, file.size() - at);
        if (file.find_first_not_of('\0', at) == std::string::npos) {
            break;
        }
        if (file.find_first_not_of('\0', at) >= at + header || header < 22) {
            return -1;
        }
        const std::uint64_t moduleSize = byte(at + 18) | byte(at + 19) << 8 | byte(at + 20) << 16 |
                                         static_cast<std::uint64_t>(byte(at + 21)) << 24;
        if (moduleSize < 22 || moduleSize > file.size() - at) {
            return -1;
        }
        if (memory < 0 && named(at, memoryName)) {
            memory = static_cast<long long>(at);
            memorySize = moduleSize;
        }
        at += moduleSize;
    }
    if (memory < 0 || memorySize < before + 65536) {
        return -1;
    }
    return memory + static_cast<long long>(before);
}

std::uint16_t Field(const std::uint8_t* data, std::size_t size, std::size_t index) {
    const std::size_t at = 2 * index;
    const std::uint16_t low = at < size ? data[at] : 0;
    const std::uint16_t high = at + 1 < size ? data[at + 1] : 0;
    return static_cast<std::uint16_t>(low | high << 8);
}

// The model: the window and the blocks in 64-bit arithmetic, read straight
// from the bytes the dump file was made of (or the RAM the reader unpacked),
// from origin on.
struct Model {
    const std::string& dump;
    const DumpLayout& layout;
    std::uint64_t origin;
    std::uint64_t end;  // one past the last covered address

    bool Covers(std::uint64_t address, std::uint64_t count) const {
        return address >= layout.base_addr && address + count <= end;
    }
    std::uint8_t At(std::uint64_t address) const {
        return static_cast<std::uint8_t>(dump[origin + (address - layout.base_addr)]);
    }
    // The C64 memory the window holds below $10000, copied into bytes.
    C64Memory Ram(std::vector<std::uint8_t>& bytes) const {
        const std::uint64_t last = std::min<std::uint64_t>(end, 0x10000);
        bytes.clear();
        for (std::uint64_t address = layout.base_addr; address < last; ++address) {
            bytes.push_back(At(address));
        }
        C64Memory memory;
        memory.bytes = bytes.empty() ? nullptr : bytes.data();
        memory.firstAddress = layout.base_addr;
        memory.end = bytes.empty() ? layout.base_addr : last;
        return memory;
    }
    // The palette index of picture pixel (x, y).
    unsigned Pixel(unsigned x, unsigned y, bool boxes) const {
        if (boxes) {
            const unsigned tx = x / 16;
            const unsigned ty = y / 16;
            const bool border = tx == 0 || tx == 39 || ty == 0 || ty == 21;
            const unsigned fx = x % 16;
            const unsigned fy = y % 16;
            const bool frame = fx < 2 || fx >= 14 || fy < 2 || fy >= 14;
            const std::uint8_t tile = At(layout.lattice + 40u * ty + tx);
            if (border && frame && (tile == 4 || tile == 5)) {
                return 1;
            }
        }
        const std::uint8_t code = At(layout.excave + 80u * (y / 8) + x / 8);
        const std::uint8_t row = At(layout.chardata + 8u * code + y % 8);
        const unsigned pair = (row >> (6 - 2 * ((x % 8) / 2))) & 3u;
        switch (pair) {
            case 0:
                return 0;
            case 3:
                return At(layout.coldata + 2u) & 0x07u;
            default:
                return At(layout.coldata + pair - 1u) & 0x0Fu;
        }
    }
};

// The output's name that bits 2-4 of byte 16 choose for a made dump.
const char* OutputNameOf(const std::uint8_t* data, std::size_t size) {
    static const char* const kNames[8] = {"cave.bmp", "cave.png", "cave.txt", "cave.json",
                                          "cave.bd",  "cave.bmp", "cave.bmp", "cave.bmp"};
    return size > 16 ? kNames[(data[16] >> 2) & 7u] : kNames[0];
}

// The whole picture of the model, as the BMP's pixel area holds it. The two
// pixels of a byte are one of the C64's double-wide pixels (x even) and the
// out-box frames are 2 pixels wide, so the model gives them one colour: an
// encoder that gave them two would not match it.
std::string ModelPixels(const Model& model, bool boxes) {
    std::string pixels(320u * 352u, '\0');
    for (unsigned y = 0; y < 352; ++y) {
        for (unsigned x = 0; x < 640; x += 2) {
            const unsigned colour = model.Pixel(x, y, boxes);
            pixels[y * 320 + x / 2] = static_cast<char>(colour << 4 | colour);
        }
    }
    return pixels;
}

std::string Hex(const char* format, std::uint64_t value) {
    char text[32];
    std::snprintf(text, sizeof text, format, static_cast<unsigned long long>(value));
    return text;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    DumpLayout layout;
    std::string dump;
    if (StartsWithFormat(data, size)) {
        dump.assign(reinterpret_cast<const char*>(data), size);
    } else {
        layout.base_addr = Field(data, size, 0);
        layout.origin = Field(data, size, 1);
        layout.version_no = Field(data, size, 2);
        layout.excave = Field(data, size, 3);
        layout.coldata = Field(data, size, 4);
        layout.chardata = Field(data, size, 5);
        layout.lattice = Field(data, size, 6);
        layout.origin_given = true;
        if (size > 16 && (data[16] & kNoOriginSwitch) != 0) {
            layout.origin = 0;
            layout.origin_given = false;
        }

        std::uint32_t length = 0;
        for (std::size_t i = 0; i < 3; ++i) {
            if (14 + i < size) {
                length |= static_cast<std::uint32_t>(data[14 + i]) << (8 * i);
            }
        }
        length %= kLengthRange;

        dump.assign(length, '\0');
        if (size > kHeaderBytes) {
            const std::size_t period = size - kHeaderBytes;
            for (std::size_t at = 0; at < length; at += period) {
                std::memcpy(&dump[at], data + kHeaderBytes,
                            std::min<std::size_t>(period, length - at));
            }
        }
    }
    const auto length = static_cast<std::uint32_t>(dump.size());

    const std::filesystem::path input = fuzz::ScratchDir() / "dump.bin";
    const bool madeDump = !StartsWithFormat(data, size);
    const char* outputName = madeDump ? OutputNameOf(data, size) : "cave.bmp";
    const OutputFormatRow& row = OutputFormatOf(outputName);
    const OutputFormat format = row.format;
    const std::filesystem::path output = fuzz::ScratchDir() / outputName;
    const std::vector<std::uint8_t> dumpBytes(dump.begin(), dump.end());
    WriteBytes(input.string(), dumpBytes);
    std::error_code ignored;
    std::filesystem::remove(output, ignored);

    int status = -1;
    std::string report;
    {
        fuzz::CoutCapture capture;
        try {
            cHeldOutput report(std::cout, std::cerr);
            status = RenderCave(layout, input.c_str(), output.c_str(), report);
        } catch (const cFileException& failure) {
            fuzz::Fail(std::string("cFileException out of the cave job: ") + failure.what());
        }
        report = capture.Text();
    }

    // The report and status the model expects, and the bytes the job reads:
    // a snapshot's 64 KiB of RAM from its offset.
    const DumpLayout& read = layout;
    std::string expected = "Opened input file : \"" + input.string() + "\"\n : Length is " +
                           std::to_string(length) + "\n";
    std::string snapshotRefusal;
    const std::string* bytes = &dump;
    std::uint64_t origin = layout.origin;
    std::uint64_t end = std::uint64_t{read.base_addr} + length - origin;
    std::string unpacked;
    const auto* start = reinterpret_cast<const std::uint8_t*>(dump.data());
    if (length > 0 && !read.origin_given && IsViceSnapshot(start, dump.size())) {
        std::string machine;
        const long long ram = ModelSnapshotRam(dump, machine);
        cMemoryFile file(dump);
        const RamLocation walked = FindSnapshotRam(file.Source());
        if (ram < 0) {
            snapshotRefusal =
                "!Input file is a VICE snapshot that cannot be read: " + walked.reason +
                " (/o:0 reads it as a raw dump)!";
            if (walked.Found() || walked.reason.empty() ||
                walked.reason.find('\n') != std::string::npos) {
                fuzz::Fail(
                    "quorvex-origin's walk found RAM or gave no one-line reason where the "
                    "model finds none: " +
                    walked.reason);
            }
        } else {
            if (!walked.Found() || walked.ramOffset != static_cast<std::uint32_t>(ram)) {
                fuzz::Fail("quorvex-origin's walk does not find the RAM where the model does: " +
                           walked.reason);
            }
            origin = static_cast<std::uint64_t>(ram);
            end = std::uint64_t{read.base_addr} + 65536;
            expected += "Reading VICE snapshot (" + machine + "): RAM" +
                        (machine == "C128" ? " bank 0" : "") + " at offset $" +
                        Hex("%llx", origin) + "\n";
        }
    } else if (length > 0 && !read.origin_given) {
        // The other formats: the input reader's answer is the model's.
        const RamLocation contents = ReadWithReader(dump);
        if (contents.kind == RamLocation::refused) {
            snapshotRefusal = RefusalLine(contents);
        } else if (contents.kind != RamLocation::rawDump) {
            expected += ReadingLine(contents) + "\n";
            end = std::uint64_t{read.base_addr} + contents.ramLength;
            if (contents.kind == RamLocation::ramUnpacked) {
                unpacked.assign(contents.ram.begin(), contents.ram.end());
                bytes = &unpacked;
                origin = 0;
            } else {
                origin = contents.ramOffset;
            }
        } else if (StartsWithFormat(start, dump.size())) {
            fuzz::Fail("the input reader calls a file with a format's signature a raw dump");
        }
    }
    const Model model{*bytes, read, origin, end};
    const char* refusal = nullptr;
    if (length == 0) {
        refusal = "!Input file is empty!";
    } else if (!snapshotRefusal.empty()) {
        refusal = snapshotRefusal.c_str();
    } else if (origin > length) {
        refusal = "!Origin is beyond the end of the input file!";
    } else {
        expected += "Active mapping : $" + Hex("%04llx", read.base_addr) + " - $" +
                    Hex("%llx", (model.end - 1) & 0xFFFFFFFFu) + "\n";
        if (!model.Covers(read.coldata, 3)) {
            refusal = "!Buffered colour info not in mapping!";
        } else if (!model.Covers(read.chardata, 2048)) {
            refusal = "!Character set not in mapping!";
        } else if (!model.Covers(read.excave, 3520)) {
            refusal = "!Expanded cave not in mapping!";
        } else if (row.needsLattice && !model.Covers(read.lattice, 880)) {
            refusal = "!Lattice not in mapping!";
        }
    }
    const bool boxes = model.Covers(read.lattice, 880);
    // What the data outputs are made of: the model's lattice and colours.
    std::uint8_t lattice[880] = {};
    CaveFacts facts{lattice, {0, 0, 0}, read.version_no, input.c_str()};
    std::vector<std::uint8_t> ram;
    LiveCaveName naming;
    std::string encoded;
    bool encodingRefused = false;
    if (refusal == nullptr && format != OutputFormat::bmp) {
        if (boxes) {
            for (unsigned i = 0; i < 880; ++i) {
                lattice[i] = model.At(read.lattice + i);
            }
        }
        for (unsigned i = 0; i < 3; ++i) {
            facts.colours[i] = model.At(read.coldata + i);
        }
        // The data outputs name the live cave from the game's cave table in
        // the C64's RAM as the window holds it (up to $FFFF).
        if (row.needsLattice) {
            naming = NameLiveCave(ReadCaveTable(model.Ram(ram)), lattice);
            facts.naming = &naming;
        }
        if (format == OutputFormat::png) {
            const std::string pixels = ModelPixels(model, boxes);
            encoded = EncodePng(reinterpret_cast<const std::uint8_t*>(pixels.data()), 640, 352,
                                kC64Palette);
        } else if (format == OutputFormat::text) {
            encoded = CaveTextFile(facts);
        } else if (format == OutputFormat::json) {
            encoded = CaveJsonFile(facts);
        } else {
            const BdcffResult cave = MakeBdcffFile(facts);
            encoded = cave.text;
            encodingRefused = !cave.made;
        }
    }
    // A picture's lines of the making, or a cave file's.
    const bool madePicture = format == OutputFormat::bmp || format == OutputFormat::png;
    const std::string creating = madePicture ? "Creating bitmap...\n" : "Creating cave file...\n";
    if (refusal != nullptr) {
        expected += std::string(refusal) + "\n";
    } else if (encodingRefused) {
        expected += creating + encoded + "\n";
    } else {
        expected += creating;
        if (!boxes) {
            expected += "Lattice not in mapping, no out-boxes marked.\n";
        }
        expected +=
            madePicture ? "Bitmap created successfully.\n" : "Cave file created successfully.\n";
    }
    if (encodingRefused) {
        refusal = "the cave file's refusal";
    }

    if (status != (refusal != nullptr ? 1 : 0) || report != expected) {
        fuzz::Fail("cave job gave status " + std::to_string(status) + " and the report\n" + report +
                   "where the model expects status " + std::to_string(refusal != nullptr ? 1 : 0) +
                   " and\n" + expected);
    }
    if (!std::filesystem::is_regular_file(input, ignored) ||
        ReadBytes(input.string()) != dumpBytes) {
        fuzz::Fail("the cave job changed its input dump");
    }
    if (refusal != nullptr) {
        if (std::filesystem::exists(output, ignored)) {
            fuzz::Fail("a refused dump left a picture file");
        }
        return 0;
    }

    if (format != OutputFormat::bmp) {
        if (!std::filesystem::is_regular_file(output, ignored) ||
            ReadBytes(output.string()) !=
                std::vector<std::uint8_t>(encoded.begin(), encoded.end())) {
            fuzz::Fail(std::string("the ") + outputName +
                       " file is not what the encoder makes of the model's cave");
        }
        std::filesystem::remove(output, ignored);
        return 0;
    }
    const std::vector<std::uint8_t> picture = fuzz::CheckPicture(output);
    // Two cell rows chosen by the input: every pixel against the model.
    std::uint32_t mix = length;
    for (std::size_t i = 0; i < size && i < 64; ++i) {
        mix = mix * 31u + data[i];
    }
    const unsigned cellRows[2] = {mix % 44u, (mix / 44u) % 44u};
    for (const unsigned cellRow : cellRows) {
        for (unsigned y = 8 * cellRow; y < 8 * cellRow + 8; ++y) {
            for (unsigned x = 0; x < 640; x += 2) {
                const auto byte =
                    static_cast<unsigned char>(picture[fuzz::kPixelOffset + y * 320 + x / 2]);
                const unsigned colour = model.Pixel(x, y, boxes);
                if (byte != colour * 0x11u) {
                    fuzz::Fail("pixel (" + std::to_string(x) + ", " + std::to_string(y) +
                               ") holds byte " + std::to_string(byte) +
                               ", the model expects colour " + std::to_string(colour));
                }
            }
        }
    }
    std::filesystem::remove(output, ignored);
    return 0;
}
