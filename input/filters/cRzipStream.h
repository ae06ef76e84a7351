#pragma once
// The rzip layer: RetroArch's compression of its state files, as a stream of
// the bytes it unpacks to. The file is a 20-byte header, 8 bytes "#RZIPv",
// version 1 and "#", the chunk size (4 bytes) and the whole unpacked size
// (8 bytes), both little-endian; then chunks, each a 4-byte little-endian
// length and a zlib stream of that many bytes that unpacks to at most one
// chunk. The chunks must unpack to exactly the header's size and end where
// the file ends.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "ByteStream.h"
#include "cInflater.h"

class cRzipStream {
public:
    // Whether the first bytes (have of them) are the 8 an rzip file begins
    // with.
    static bool IsRzip(const std::uint8_t* start, std::size_t have);

    explicit cRzipStream(ByteStream& file);
    cRzipStream(const cRzipStream&) = delete;
    cRzipStream& operator=(const cRzipStream&) = delete;
    virtual ~cRzipStream() = default;

    // Reads the header; false, with the reason, for one that is cut short or
    // unusable.
    bool Open(std::string& reason);
    // The unpacked bytes.
    ByteStream& Stream() { return stream; }

private:
    static std::uint64_t Pull(void* layer, std::uint8_t* out, std::uint64_t count,
                              std::string& failure);
    // Starts the next chunk; false at the end of the file, or on a failure.
    bool NextChunk(std::string& failure);
    // Checks the chunk that ended.
    bool EndChunk(std::string& failure);

    ByteStream& file;
    cInflater inflater{cInflater::zlibWrapper};
    std::uint32_t chunkSize = 0;
    std::uint64_t total = 0;
    std::uint64_t produced = 0;
    std::uint64_t chunkProduced = 0;
    std::unique_ptr<cPartStream> chunk;
    ByteStream stream;
};
