// The Windows backend's standard streams: which of them write to a file,
// and which a file name can lead to.

#include "Backend.h"

#include <cstdint>

namespace os {

using namespace win32;

namespace {

// The stamps of standard output and standard error. A stream that is
// missing or cannot be examined has none (known false); the last error is
// kept, since that is an answer, not a failure. (Under Wine a standard
// stream inherited from the POSIX side may be a handle without a file index,
// and so has none.)
struct StreamStamp {
    std::uint32_t bit;
    bool known;
    FileStamp stamp;
};

void StampStreams(StreamStamp (&streams)[2]) {
    const DWORD error = ::GetLastError();
    const struct {
        DWORD which;
        std::uint32_t bit;
    } kStreams[] = {{STD_OUTPUT_HANDLE, kStandardOutput}, {STD_ERROR_HANDLE, kStandardError}};
    for (std::size_t i = 0; i < 2; ++i) {
        HANDLE handle = ::GetStdHandle(kStreams[i].which);
        streams[i].bit = kStreams[i].bit;
        streams[i].known = handle != nullptr && handle != INVALID_HANDLE_VALUE &&
                           StampHandle(handle, &streams[i].stamp);
    }
    ::SetLastError(error);
}

// The streams among standard output and standard error that are the file
// with the stamp opened: the same volume serial and file index, both regular
// files.
std::uint32_t StreamsOf(const FileStamp& opened) {
    if (!opened.regular) {
        return 0;
    }
    StreamStamp written[2];
    StampStreams(written);
    std::uint32_t streams = 0;
    for (const StreamStamp& stream : written) {
        if (stream.known && stream.stamp.regular && stream.stamp.device == opened.device &&
            stream.stamp.inode == opened.inode) {
            streams |= stream.bit;
        }
    }
    return streams;
}

}  // namespace

bool StandardStreamsOfFile(FileHandle file, std::uint32_t* streams) {
    *streams = 0;
    FileStamp opened;
    if (!StampFile(file, &opened)) {
        return false;
    }
    *streams = StreamsOf(opened);
    return true;
}

bool StandardStreamsOfPath(const char* name, std::uint32_t* streams) {
    *streams = 0;
    FileStamp named;
    if (!StampPath(name, &named)) {  // a query-only open, access 0
        return false;
    }
    *streams = StreamsOf(named);
    return true;
}

// Only a disk file has the identity that the comparisons above need: a
// console, a pipe or NUL is never taken for one of the run's files.
std::uint32_t NamedStandardStreams() {
    StreamStamp written[2];
    StampStreams(written);
    std::uint32_t streams = 0;
    for (const StreamStamp& stream : written) {
        if (stream.known && stream.stamp.regular) {
            streams |= stream.bit;
        }
    }
    return streams;
}

FileHandle StandardOutputHandle() {
    HANDLE handle = ::GetStdHandle(STD_OUTPUT_HANDLE);
    return handle == nullptr || handle == INVALID_HANDLE_VALUE ? kInvalidFileHandle
                                                               : FromHandle(handle);
}

}  // namespace os
