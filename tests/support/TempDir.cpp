/*
 * Makes a uniquely named directory under the system's temporary path and deletes its tree on
 * destruction, and moves whole files to and from byte vectors. The file helpers take any path, not
 * just one from File.
 */
#include "TempDir.h"

#include <atomic>
#include <chrono>
#include <fstream>
#include <stdexcept>

namespace fs = std::filesystem;

TempDir::TempDir() {
    // Shared by all instances, so two made within one clock tick still get different names.
    static std::atomic<unsigned> counter{0};
    const auto stamp = std::chrono::steady_clock::now().time_since_epoch().count();
    for (int attempt = 0; attempt < 100; ++attempt) {
        fs::path candidate = fs::temp_directory_path() / ("quorvex-unit-" + std::to_string(stamp) +
                                                          "-" + std::to_string(counter++));
        // False means the name already exists: the next attempt takes the next counter value, say
        // -1 after -0. Other failures throw at once.
        if (fs::create_directory(candidate)) {
            path_ = candidate;
            return;
        }
    }
    throw std::runtime_error("cannot make a temporary directory");
}

TempDir::~TempDir() {
    std::error_code ignored;
    // The error_code overload keeps a failed removal from throwing out of the destructor.
    fs::remove_all(path_, ignored);
}

std::string TempDir::File(const std::string& name) const { return (path_ / name).string(); }

void WriteBytes(const std::string& path, const std::vector<std::uint8_t>& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()),
              static_cast<std::streamsize>(bytes.size()));
    if (!out) {
        throw std::runtime_error("cannot write " + path);
    }
}

std::vector<std::uint8_t> ReadBytes(const std::string& path) {
    // In one read of the size the file has: the fuzz targets read a picture
    // back on every run.
    std::ifstream in(path, std::ios::binary | std::ios::ate);
    // Opened at its end, the file gives its size as the position; a failed open becomes -1 and an
    // empty file 0.
    const std::streamoff size = in ? static_cast<std::streamoff>(in.tellg()) : -1;
    if (size < 0) {
        throw std::runtime_error("cannot read " + path);
    }
    std::vector<std::uint8_t> bytes(static_cast<std::size_t>(size));
    in.seekg(0);
    in.read(reinterpret_cast<char*>(bytes.data()), size);
    if (in.gcount() != size) {
        throw std::runtime_error("cannot read " + path);
    }
    return bytes;
}
