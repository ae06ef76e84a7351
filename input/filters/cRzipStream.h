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
#include "cFilterStream.h"
#include "cInflater.h"

class cRzipStream : public cFilterStream {
public:
    // Whether the first bytes (have of them) are the 8 an rzip file begins
    // with.
    static bool IsRzip(const std::uint8_t* start, std::size_t have);
    // The filter over the file's stream, once its header is read; null, with
    // the reason, for a header that is cut short or unusable.
    static std::unique_ptr<cFilterStream> Open(ByteStream& file, std::string& reason);

    explicit cRzipStream(ByteStream& file);

    // The unpacked bytes.
    ByteStream& Stream() override { return stream; }

private:
    // Reads the header; false, with the reason, for one that is cut short or
    // unusable.
    bool ReadHeader(std::string& reason);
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
