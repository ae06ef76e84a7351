#pragma once
// Shared support of the fuzz targets: a private scratch directory for the
// files the code under test reads and writes, a capture of standard output,
// argument texts in exact-size heap blocks, and the way a target reports a
// broken expectation (an abort, which libFuzzer records with the input).
// Whole files are read and written with the tests' helpers (TempDir.h).

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <sstream>
#include <streambuf>
#include <string>
#include <vector>

namespace fuzz {

// Ends the run as a finding: prints what was expected on the error stream and
// aborts, so that libFuzzer saves the input that caused it.
[[noreturn]] void Fail(const std::string& what);

// A fresh directory of this process's own below the system's temporary
// directory (TMPDIR), removed again at exit. Everything a target makes lives
// in it.
const std::filesystem::path& ScratchDir();

// Sends standard output into a string while it lives. The string buffer
// never fails, so the program's report lines always succeed here.
class CoutCapture {
public:
    CoutCapture();
    ~CoutCapture();
    CoutCapture(const CoutCapture&) = delete;
    CoutCapture& operator=(const CoutCapture&) = delete;

    std::string Text() const { return buffer_.str(); }

private:
    std::stringbuf buffer_;
    std::streambuf* saved_;
};

// Texts handed to code under test as a C argument array. Each text is a heap
// block of exactly its length plus the terminating zero, so that reading one
// byte past the end is an AddressSanitizer finding (a std::string would hide
// it in its inline buffer).
class ArgumentArray {
public:
    explicit ArgumentArray(const std::vector<std::string>& texts);
    ~ArgumentArray();
    ArgumentArray(const ArgumentArray&) = delete;
    ArgumentArray& operator=(const ArgumentArray&) = delete;

    std::int32_t Count() const { return static_cast<std::int32_t>(pointers_.size()); }
    const char* const* Pointers() const { return pointers_.data(); }

private:
    std::vector<const char*> pointers_;
};

// The size of the cave picture the tool writes: 80 x 44 cells of 32 bytes
// after the 118 bytes of headers and palette.
constexpr std::uint32_t kPictureSize = 80u * 44u * 32u + 118u;
constexpr std::uint32_t kPixelOffset = 118;

// Checks a picture file the tool reported as written: its exact size, bytes
// 0 to 117 the same as in every other picture of this process, and every
// pixel byte a fill byte (both of its pixels the same colour). Returns the
// file's bytes.
std::vector<std::uint8_t> CheckPicture(const std::filesystem::path& path);

}  // namespace fuzz
