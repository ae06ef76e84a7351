/*
 * Builds test inputs in memory by joining fixed-length fields into strings. Snapshot headers and
 * modules are made separately and concatenated, so each offset follows from the lengths before it.
 * The compressed forms share a one-shot deflate, apart from the gzip member with many zeros, which
 * drives one raw stream through several flushes and writes its own header and trailer. No state
 * outlives a call, so equal arguments give equal bytes with the same zlib.
 */
#include "MadeFiles.h"

#include <stdexcept>

#include <zlib.h>

namespace made {

namespace {

// Compresses in a single call; windowBits picks the wrapper, 15 for zlib and 15 + 16 for gzip.
std::string Deflate(const std::string& bytes, int windowBits) {
    z_stream stream{};
    if (deflateInit2(&stream, 9, Z_DEFLATED, windowBits, 8, Z_DEFAULT_STRATEGY) != Z_OK) {
        throw std::runtime_error("deflateInit2");
    }
    // A buffer of at least deflateBound's size lets one Z_FINISH call reach Z_STREAM_END, so no
    // loop is needed.
    std::string out(deflateBound(&stream, static_cast<uLong>(bytes.size())) + 64, '\0');
    stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(bytes.data()));
    stream.avail_in = static_cast<uInt>(bytes.size());
    stream.next_out = reinterpret_cast<Bytef*>(&out[0]);
    stream.avail_out = static_cast<uInt>(out.size());
    const int status = deflate(&stream, Z_FINISH);
    out.resize(stream.total_out);
    deflateEnd(&stream);
    if (status != Z_STREAM_END) {
        throw std::runtime_error("deflate");
    }
    return out;
}

// Raw deflate of bytes ending with a full flush, so that the next blocks
// may follow from any start.
std::string FlushedBlocks(z_stream& stream, const std::string& bytes) {
    std::string out(deflateBound(&stream, static_cast<uLong>(bytes.size())) + 64, '\0');
    stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(bytes.data()));
    stream.avail_in = static_cast<uInt>(bytes.size());
    stream.next_out = reinterpret_cast<Bytef*>(&out[0]);
    stream.avail_out = static_cast<uInt>(out.size());
    deflate(&stream, Z_FULL_FLUSH);
    // Measured from avail_out, since total_out adds up over all calls on the shared stream.
    out.resize(out.size() - stream.avail_out);
    return out;
}

}  // namespace

std::string Name(const std::string& name) {
    // A name of 16 characters or more fills the field and leaves no NUL; "C64" gets 13 of them.
    std::string field = name.substr(0, 16);
    field.resize(16, '\0');
    return field;
}

std::string LittleEndian32(std::uint32_t value) {
    std::string bytes;
    for (int i = 0; i < 4; ++i) {
        bytes += static_cast<char>((value >> (8 * i)) & 0xFF);
    }
    return bytes;
}

std::string LittleEndian64(std::uint64_t value) {
    return LittleEndian32(static_cast<std::uint32_t>(value)) +
           LittleEndian32(static_cast<std::uint32_t>(value >> 32));
}

std::string Ram(unsigned seed) {
    std::string ram(0x10000, '\0');
    // Unsigned arithmetic wraps modulo 2^32, so a seed gives the same bytes on every platform.
    // Seed 0 starts at state 1, steps to 0x41C67EA6 and yields 0x41 first.
    std::uint32_t state = seed * 2654435761u + 1;
    for (char& byte : ram) {
        state = state * 1103515245u + 12345u;
        // The top byte is taken because the low bits of such a generator repeat after short
        // periods.
        byte = static_cast<char>(state >> 24);
    }
    return ram;
}

std::string ViceHeader(const std::string& machine, bool versionBlock) {
    // 19 + 2 + 16 = 37 bytes, or 58 with the version block's 13 + 4 + 4. Literals holding NULs
    // need their explicit lengths, or the string would end at the first NUL.
    std::string header =
        std::string("VICE Snapshot File\x1A", 19) + '\x02' + '\x00' + Name(machine);
    if (versionBlock) {
        header += std::string("VICE Version\x1A", 13) + std::string("\x03\x0A\x00\x00", 4) +
                  LittleEndian32(0);
    }
    return header;
}

std::string ViceModule(const std::string& name, std::uint32_t total, std::uint32_t declared) {
    std::string module = Name(name) + '\x01' + '\x04' + LittleEndian32(declared);
    // The total counts the 22 header bytes, so 125 leaves 103 of filler; a total below 22 cuts the
    // header itself.
    module.resize(total, '\x5A');
    return module;
}

std::string ViceModule(const std::string& name, std::uint32_t total) {
    return ViceModule(name, total, total);
}

std::string C64Mem(const std::string& ram) {
    std::string body = std::string("\x37\x2F\x01\x01", 4) + ram + std::string(271, '\x11');
    // The size is taken from the body, so it stays true for a ram of another length. With 64 KiB
    // it is 22 + 4 + 65536 + 271 = 65833.
    return Name("C64MEM") + '\x00' + '\x00' +
           LittleEndian32(static_cast<std::uint32_t>(22 + body.size())) + body;
}

std::string C128Mem(const std::string& ram) {
    std::string body = std::string(11, '\x3E') + ram + std::string(3 * 0x10000, '\x77');
    return Name("C128MEM") + '\x00' + '\x00' +
           LittleEndian32(static_cast<std::uint32_t>(22 + body.size())) + body;
}

std::string ViceSnapshot(const std::string& machine, const std::string& ram) {
    const std::string memory = machine == "C128" ? C128Mem(ram) : C64Mem(ram);
    return ViceHeader(machine) + ViceModule("MAINCPU", 125) + memory + ViceModule("CIA1", 60);
}

std::uint64_t ViceRamOffset(const std::string& machine) {
    // Header, MAINCPU module, then the RAM's place within its module: 209 for a C64, 216 for a
    // C128. Must change together with ViceSnapshot and the lengths it uses.
    return 58 + 125 + (machine == "C128" ? 33 : 26);
}

std::string Frodo(const std::string& ram) {
    // The fields before the RAM take 16 + 2 + 256 = 274 bytes.
    std::string file = std::string("FrodoSnapshot4\x01\x00", 16) + std::string("\x01\x00", 2) +
                       std::string(256, '\0') + ram + std::string(1024, '\x0E');
    return file + std::string(2740, '\x42');
}

std::string RetroArchState(const std::vector<std::pair<std::string, std::string>>& blocks,
                           bool withEnd) {
    std::string file("RASTATE\x01", 8);
    for (const auto& block : blocks) {
        std::string data = block.second;
        // The size field holds the length before padding: 13 bytes of data are declared as 13 but
        // occupy 16. The id is written as given, so it must be four characters long to keep the
        // blocks aligned to 8.
        file += block.first + LittleEndian32(static_cast<std::uint32_t>(data.size()));
        data.resize((data.size() + 7) / 8 * 8, '\0');
        file += data;
    }
    if (withEnd) {
        file += std::string("END ", 4) + LittleEndian32(0);
    }
    return file;
}

std::string Gzip(const std::string& bytes) { return Deflate(bytes, 15 + 16); }

std::string Zlib(const std::string& bytes) { return Deflate(bytes, 15); }

std::string Rzip(const std::string& bytes, std::uint32_t chunkSize) {
    std::string file =
        std::string("#RZIPv\x01#", 8) + LittleEndian32(chunkSize) + LittleEndian64(bytes.size());
    // Each chunk is a complete zlib stream behind its compressed length. With chunks of 131072,
    // 300000 bytes make two full ones and one of 37856; empty input makes none. chunkSize is the
    // loop's step, so it must be above zero.
    for (std::size_t at = 0; at < bytes.size(); at += chunkSize) {
        const std::string chunk = Zlib(bytes.substr(at, chunkSize));
        file += LittleEndian32(static_cast<std::uint32_t>(chunk.size())) + chunk;
    }
    return file;
}

std::string GzipWithZeros(const std::string& prefix, std::uint64_t zeros) {
    z_stream stream{};
    // Negative window bits give raw deflate without header or trailer, which are added by hand
    // here.
    if (deflateInit2(&stream, 9, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY) != Z_OK) {
        throw std::runtime_error("deflateInit2");
    }
    constexpr std::uint64_t kPiece = 1 << 20;
    const std::string piece(kPiece, '\0');
    std::string member("\x1F\x8B\x08\x00\x00\x00\x00\x00\x00\x03", 10);
    member += FlushedBlocks(stream, prefix);
    // After a full flush the blocks of the same bytes come out the same.
    const std::string zeroBlocks = FlushedBlocks(stream, piece);
    uLong crc =
        crc32(0, reinterpret_cast<const Bytef*>(prefix.data()), static_cast<uInt>(prefix.size()));
    const uLong pieceCrc =
        crc32(0, reinterpret_cast<const Bytef*>(piece.data()), static_cast<uInt>(piece.size()));
    // For 3 MiB + 5 zeros this runs three times and leaves 5 for the tail. The checksum is
    // combined from the piece's own, without reading the zeros again.
    for (std::uint64_t left = zeros; left >= kPiece; left -= kPiece) {
        member += zeroBlocks;
        crc = crc32_combine(crc, pieceCrc, static_cast<z_off_t>(kPiece));
    }
    const std::string rest(zeros % kPiece, '\0');
    crc = crc32(crc, reinterpret_cast<const Bytef*>(rest.data()), static_cast<uInt>(rest.size()));
    std::string tail(deflateBound(&stream, static_cast<uLong>(rest.size())) + 64, '\0');
    stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(rest.data()));
    stream.avail_in = static_cast<uInt>(rest.size());
    stream.next_out = reinterpret_cast<Bytef*>(&tail[0]);
    stream.avail_out = static_cast<uInt>(tail.size());
    // Z_FINISH marks the last block, which the stream needs even when rest is empty.
    deflate(&stream, Z_FINISH);
    tail.resize(tail.size() - stream.avail_out);
    deflateEnd(&stream);
    // gzip's trailer holds the CRC-32, then the uncompressed length modulo 2^32, which the cast
    // provides.
    return member + tail + LittleEndian32(static_cast<std::uint32_t>(crc)) +
           LittleEndian32(static_cast<std::uint32_t>(prefix.size() + zeros));
}

}  // namespace made
