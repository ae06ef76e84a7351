/*
 * Lets FindSnapshotRam walk a C++ stream. The length is measured by seeking to the end, then the
 * walk fetches its bytes through ReadStreamAt, which gets the stream back from the source's
 * untyped pointer.
 */
#include "StreamSnapshot.h"

#include <cstddef>
#include <cstdint>

namespace {

bool ReadStreamAt(void* file, std::uint64_t offset, unsigned char* out, std::size_t count) {
    std::istream& stream = *static_cast<std::istream*>(file);
    // A failbit left by an earlier short read would make this seek fail.
    stream.clear();
    stream.seekg(static_cast<std::streamoff>(offset), std::ios::beg);
    stream.read(reinterpret_cast<char*>(out), static_cast<std::streamsize>(count));
    return stream.good() && stream.gcount() == static_cast<std::streamsize>(count);
}

}  // namespace

SnapshotOrigin FindSnapshotRamInStream(std::istream& file) {
    file.clear();
    file.seekg(0, std::ios::end);
    const std::streamoff end = file.tellg();
    if (!file.good() || end < 0) {
        SnapshotOrigin unreadable;
        unreadable.reason = "cannot read the file";
        return unreadable;
    }
    SnapshotSource source;
    source.size = static_cast<std::uint64_t>(end);
    source.readAt = ReadStreamAt;
    source.file = &file;
    return FindSnapshotRam(source);
}
