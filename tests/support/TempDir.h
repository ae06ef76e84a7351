#pragma once
// A fresh directory for one test, removed with everything in it afterwards.

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

class TempDir {
public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    const std::filesystem::path& Path() const { return path_; }
    // The path of a name inside the directory, as a string.
    std::string File(const std::string& name) const;

private:
    std::filesystem::path path_;
};

// Whole-file helpers, of the tests and of the fuzz targets (which compile
// this unit too): they throw std::runtime_error for a file that cannot be
// written or read.
void WriteBytes(const std::string& path, const std::vector<std::uint8_t>& bytes);
std::vector<std::uint8_t> ReadBytes(const std::string& path);
