/*
 * Gives the fuzz targets their scratch directory, their argument blocks, their capture of
 * std::cout and their check of a finished picture. Failed checks and failed setup go through Fail,
 * which does not return, so the code after a check may rely on what it tested. Two things last for
 * the whole process: the scratch directory, made on first use, and the headers of the first
 * picture checked, which later pictures are compared with.
 */
#include "FuzzSupport.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <random>

#include "TempDir.h"

namespace fuzz {

void Fail(const std::string& what) {
    std::fprintf(stderr, "\nquorvex fuzz finding: %s\n", what.c_str());
    // abort need not flush open streams, so the message is pushed out first.
    std::fflush(stderr);
    std::abort();
}

namespace {

// The scratch directory, removed by the destructor at exit. A run that ends
// in a finding aborts and leaves it behind for inspection.
class Scratch {
public:
    Scratch() {
        std::error_code error;
        const std::filesystem::path parent = std::filesystem::temp_directory_path(error);
        if (error) {
            Fail("no temporary directory: " + error.message());
        }
        std::random_device entropy;
        for (int attempt = 0; attempt < 100; ++attempt) {
            char name[64];
            std::snprintf(name, sizeof name, "quorvex-fuzz-%08x%08x", entropy(), entropy());
            const std::filesystem::path candidate = parent / name;
            // create_directory returns false without an error when the name already exists, so a
            // directory that belongs to another process is never adopted; the loop draws a new
            // name instead.
            if (std::filesystem::create_directory(candidate, error) && !error) {
                // The names handed to the code under test are built on this
                // path; resolve it so that they stay inside it lexically.
                path_ = std::filesystem::canonical(candidate, error);
                if (error) {
                    Fail("cannot resolve " + candidate.string() + ": " + error.message());
                }
                return;
            }
        }
        Fail("cannot make a scratch directory below " + parent.string());
    }
    ~Scratch() {
        // The error_code overload keeps a failed removal from throwing out of a destructor.
        std::error_code ignored;
        std::filesystem::remove_all(path_, ignored);
    }
    Scratch(const Scratch&) = delete;
    Scratch& operator=(const Scratch&) = delete;

    const std::filesystem::path& Path() const { return path_; }

private:
    std::filesystem::path path_;
};

}  // namespace

const std::filesystem::path& ScratchDir() {
    static Scratch scratch;
    return scratch.Path();
}

// buffer_ is declared before saved_, so it is already constructed when std::cout is pointed at it.
CoutCapture::CoutCapture() : saved_(std::cout.rdbuf(&buffer_)) {}

CoutCapture::~CoutCapture() {
    // std::cout must leave buffer_ before that member is destroyed. The clear then drops any error
    // state set during the capture, so it cannot carry over into the next run.
    std::cout.rdbuf(saved_);
    std::cout.clear();
}

ArgumentArray::ArgumentArray(const std::vector<std::string>& texts) {
    pointers_.reserve(texts.size());
    for (const std::string& text : texts) {
        // The extra byte holds the terminating zero, which c_str() supplies to the copy.
        char* block = new char[text.size() + 1];
        std::memcpy(block, text.c_str(), text.size() + 1);
        pointers_.push_back(block);
    }
}

ArgumentArray::~ArgumentArray() {
    for (const char* block : pointers_) {
        delete[] block;
    }
}

std::vector<std::uint8_t> CheckPicture(const std::filesystem::path& path) {
    std::error_code error;
    if (!std::filesystem::is_regular_file(path, error)) {
        Fail("no picture " + path.string());
    }
    const std::vector<std::uint8_t> bytes = ReadBytes(path.string());
    // The size is settled before any indexing, so the fixed offsets below stay in range.
    if (bytes.size() != kPictureSize) {
        Fail("picture " + path.string() + " has " + std::to_string(bytes.size()) +
             " bytes, expected " + std::to_string(kPictureSize));
    }
    // Widened to unsigned 32 bits so that the shift by 24 cannot overflow int. The size is
    // little-endian: 112758 is 0x1B876, stored as 76 B8 01 00.
    const auto byteAt = [&bytes](std::size_t i) { return std::uint32_t{bytes[i]}; };
    const std::uint32_t recordedSize =
        byteAt(2) | byteAt(3) << 8 | byteAt(4) << 16 | byteAt(5) << 24;
    if (bytes[0] != 'B' || bytes[1] != 'M' || recordedSize != kPictureSize) {
        Fail("picture " + path.string() + " does not start with BM and its size");
    }
    // Headers and palette depend only on the canvas size, which never changes.
    static const std::vector<std::uint8_t> firstHeaders(bytes.begin(),
                                                        bytes.begin() + kPixelOffset);
    // The first picture is compared with itself and passes here.
    if (!std::equal(firstHeaders.begin(), firstHeaders.end(), bytes.begin())) {
        Fail("headers of " + path.string() + " differ from those of the first picture");
    }
    for (std::size_t i = kPixelOffset; i < bytes.size(); ++i) {
        const std::uint8_t byte = bytes[i];
        // 0x33 passes, 0x3A fails.
        if ((byte >> 4) != (byte & 0x0F)) {
            Fail("pixel byte " + std::to_string(i) + " of " + path.string() +
                 " is not a fill byte");
        }
    }
    return bytes;
}

}  // namespace fuzz
