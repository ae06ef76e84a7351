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
// and so has none.) The streams are looked at once and what was seen is
// kept: the process never changes its standard handles while it runs.
struct StreamStamp {
    std::uint32_t bit;
    bool known;
    FileStamp stamp;
};

struct StreamsSeen {
    bool looked = false;
    StreamStamp streams[2] = {};
};

// Standard output and standard error, as the system names them.
const struct {
    DWORD which;
    std::uint32_t bit;
} kStreams[] = {{STD_OUTPUT_HANDLE, kStandardOutput}, {STD_ERROR_HANDLE, kStandardError}};

StreamsSeen& Seen() {
    static StreamsSeen seen;
    return seen;
}

const StreamStamp (&StampStreams())[2] {
    StreamsSeen& seen = Seen();
    if (seen.looked) {
        return seen.streams;
    }
    const DWORD error = ::GetLastError();
    for (std::size_t i = 0; i < 2; ++i) {
        HANDLE handle = ::GetStdHandle(kStreams[i].which);
        StreamStamp& stream = seen.streams[i];
        stream.bit = kStreams[i].bit;
        stream.known = handle != nullptr && handle != INVALID_HANDLE_VALUE &&
                       StampHandle(handle, &stream.stamp);
    }
    seen.looked = true;
    ::SetLastError(error);
    return seen.streams;
}

// The streams among standard output and standard error that are the file
// with the stamp opened: the same volume serial and file index, both regular
// files.
std::uint32_t StreamsOf(const FileStamp& opened) {
    if (!opened.regular) {
        return 0;
    }
    std::uint32_t streams = 0;
    for (const StreamStamp& stream : StampStreams()) {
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
    std::uint32_t streams = 0;
    for (const StreamStamp& stream : StampStreams()) {
        if (stream.known && stream.stamp.regular) {
            streams |= stream.bit;
        }
    }
    return streams;
}

// A Windows file handle is never a small number that a closed standard
// stream leaves free: a missing standard handle stays missing, the lines
// written to it are lost, and no file of the run is taken for it. The
// streams are looked at now, once, for the run.
std::uint32_t OpenClosedStandardStreams() {
    const DWORD error = ::GetLastError();
    std::uint32_t closed = 0;
    for (const auto& stream : kStreams) {
        HANDLE handle = ::GetStdHandle(stream.which);
        if (handle == nullptr || handle == INVALID_HANDLE_VALUE) {
            closed |= stream.bit;
        }
    }
    ::SetLastError(error);
    ForgetStandardStreams();
    StampStreams();
    return closed;
}

void ForgetStandardStreams() { Seen().looked = false; }

}  // namespace os
