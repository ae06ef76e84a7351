#include "FileSource.h"

#include <algorithm>
#include <cstddef>

#include "cFile.h"

namespace {

// Puts the file pointer at offset. Seek takes a signed 32-bit distance, so
// an offset past 2 GiB is reached in steps.
void SeekTo(cFile& input, std::uint64_t offset) {
    constexpr std::uint64_t kLargestStep = 0x7FFFFFFF;
    std::uint64_t step = std::min(offset, kLargestStep);
    input.Seek(static_cast<std::int32_t>(step), cFile::seekBegin);
    for (offset -= step; offset > 0; offset -= step) {
        step = std::min(offset, kLargestStep);
        input.Seek(static_cast<std::int32_t>(step), cFile::seekCurrent);
    }
}

bool ReadInputAt(void* file, std::uint64_t offset, unsigned char* out, std::size_t count) {
    cFile& input = *static_cast<cFile*>(file);
    SeekTo(input, offset);
    std::size_t done = 0;
    while (done < count) {
        const std::uint32_t read = input.Read(out + done, static_cast<std::uint32_t>(count - done));
        if (read == 0) {
            // The end of the file: it shrank since it was measured.
            return false;
        }
        done += read;
    }
    return true;
}

}  // namespace

ByteSource FileSource(cFile& input, std::uint64_t length) {
    ByteSource source;
    source.size = length;
    source.readAt = ReadInputAt;
    source.file = &input;
    return source;
}
