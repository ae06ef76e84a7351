#pragma once
// The gzip layer: the bytes a gzip file unpacks to, as a stream, from the
// file's stream. Members that follow one another are one stream, as gzip
// itself reads them; anything else after the last member is bad data. Each
// member's checksum and length are checked when its end is read, so a
// reader that reads the stream to its end has had every byte checked. Zero
// bytes after the last member are padding, as gzip reads them (a file saved
// into blocks of a fixed size).

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "ByteStream.h"
#include "cFilterStream.h"
#include "cInflater.h"

class cGzipStream : public cFilterStream {
public:
    // Whether the first bytes (have of them) are the two a gzip member
    // begins with.
    static bool IsGzip(const std::uint8_t* start, std::size_t have);
    // The filter over the file's stream. A gzip file has no header to refuse
    // before its first member is unpacked: it never fails here.
    static std::unique_ptr<cFilterStream> Open(ByteStream& file, std::string& reason);

    explicit cGzipStream(ByteStream& file);

    // The unpacked bytes, which fail with "unpacks to more than 64 MiB"
    // beyond kMaxUnpacked.
    ByteStream& Stream() override { return stream; }

private:
    static std::uint64_t Pull(void* layer, std::uint8_t* out, std::uint64_t count,
                              std::string& failure);
    // After a member's end: true when another member follows, false at the
    // end of the file; a failure for anything else.
    bool NextMember(std::string& failure);
    // Whether the bytes after the last member, the inflater's leftover
    // first, are all zero (reads them all).
    bool OnlyZerosLeft();

    ByteStream& file;
    cInflater inflater{cInflater::gzipWrapper};
    std::uint64_t produced = 0;
    ByteStream stream;
};
