#pragma once
// The bytes of a file as the readers read them: the file's length and one
// way to read a few bytes at an offset. Each program hands the readers the
// file it already holds open with the file library (FileSource.h), and the
// tests and fuzz targets bytes in memory, through a read function of their
// own, so that the readers need nothing but the standard library and zlib.

#include <cstddef>
#include <cstdint>

struct ByteSource {
    // The file's length in bytes.
    std::uint64_t size = 0;
    // Reads the count bytes at offset into out (the readers ask only for
    // bytes before size); false when fewer arrived. Whatever it throws passes
    // out of the readers, which hold nothing that needs releasing.
    bool (*readAt)(void* file, std::uint64_t offset, unsigned char* out,
                   std::size_t count) = nullptr;
    // The program's own file object, handed to readAt.
    void* file = nullptr;

    bool ReadAt(std::uint64_t offset, unsigned char* out, std::size_t count) const {
        return readAt(file, offset, out, count);
    }
};
