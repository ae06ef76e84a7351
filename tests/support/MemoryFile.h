#pragma once
// Bytes in memory as a file the input readers read (a ByteSource), for the
// readers' unit tests and the fuzz targets: every read is recorded, and a
// read past the end is refused and remembered, since the readers must never
// ask for one.

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "ByteSource.h"

class cMemoryFile {
public:
    explicit cMemoryFile(std::string bytes) : bytes_(std::move(bytes)) {}

    // The file as the readers take it; the object must outlive the source.
    ByteSource Source() { return ByteSource{bytes_.size(), ReadAt, this}; }

    // Every read asked for: its offset and count.
    const std::vector<std::pair<std::uint64_t, std::size_t>>& Reads() const { return reads_; }
    bool ReadPastEnd() const { return readPastEnd_; }
    // Reads deliver no more than the first `count` bytes from now on, as
    // a file cut short after it was measured.
    void CutTo(std::size_t count) { deliver_ = count; }

private:
    static bool ReadAt(void* file, std::uint64_t offset, unsigned char* out, std::size_t count) {
        auto& self = *static_cast<cMemoryFile*>(file);
        self.reads_.emplace_back(offset, count);
        if (offset > self.bytes_.size() || count > self.bytes_.size() - offset) {
            self.readPastEnd_ = true;
            return false;
        }
        if (offset + count > self.deliver_) {
            return false;
        }
        std::memcpy(out, self.bytes_.data() + offset, count);
        return true;
    }

    std::string bytes_;
    std::vector<std::pair<std::uint64_t, std::size_t>> reads_;
    bool readPastEnd_ = false;
    std::size_t deliver_ = static_cast<std::size_t>(-1);
};
