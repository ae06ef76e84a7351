// Test helper: writes one of the input files of MadeFiles.h, so that the
// system tests (tests/system/test_formats.py) make their files with the same
// code as the readers' unit tests. Built with the toolchain of the program
// under test and run the way it is run (through the emulator of a cross
// build); it reads and writes files by name, never its standard streams,
// whose bytes a Windows build would translate.
//
//   quorvex_made_file OUT rzip CHUNK_SIZE IN
//       IN's bytes in RetroArch's rzip, in chunks of CHUNK_SIZE (decimal)
//   quorvex_made_file OUT rastate [no-end] ID FILE [ID FILE]...
//       RetroArch's container of the blocks, each a 4-character ID and the
//       bytes of FILE, then its END block unless "no-end" comes first
//   quorvex_made_file OUT gzip-zeros ZEROS IN
//       one gzip member of IN's bytes and ZEROS (decimal) zero bytes, made
//       in a moment whatever its size
//
// Exit status 2, with a line on the error stream, for a wrong command line
// or a file that cannot be read or written.

#include <cstdint>
#include <cstdio>
#include <exception>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "MadeFiles.h"
#include "TempDir.h"

namespace {

constexpr const char* kUsage =
    "usage: quorvex_made_file OUT rzip CHUNK_SIZE IN\n"
    "       quorvex_made_file OUT rastate [no-end] ID FILE [ID FILE]...\n"
    "       quorvex_made_file OUT gzip-zeros ZEROS IN\n";

std::string ReadText(const std::string& path) {
    const std::vector<std::uint8_t> bytes = ReadBytes(path);
    return std::string(bytes.begin(), bytes.end());
}

// A decimal count from 1 to most.
std::uint64_t Count(const std::string& text, std::uint64_t most) {
    std::size_t end = 0;
    const unsigned long long value = std::stoull(text, &end, 10);
    if (end != text.size() || value == 0 || value > most) {
        throw std::invalid_argument("bad count " + text);
    }
    return value;
}

// The file's bytes for the command line after OUT.
std::string Make(const std::vector<std::string>& words) {
    if (words.size() == 3 && words[0] == "rzip") {
        return made::Rzip(ReadText(words[2]),
                          static_cast<std::uint32_t>(Count(words[1], 0xFFFFFFFFu)));
    }
    if (words.size() == 3 && words[0] == "gzip-zeros") {
        return made::GzipWithZeros(ReadText(words[2]), Count(words[1], std::uint64_t{1} << 40));
    }
    if (!words.empty() && words[0] == "rastate") {
        std::size_t at = 1;
        const bool withEnd = !(at < words.size() && words[at] == "no-end");
        at += withEnd ? 0 : 1;
        if ((words.size() - at) % 2 != 0) {
            throw std::invalid_argument("a block without its file");
        }
        std::vector<std::pair<std::string, std::string>> blocks;
        for (; at < words.size(); at += 2) {
            if (words[at].size() != 4) {
                throw std::invalid_argument("a block ID of other than 4 characters: " + words[at]);
            }
            blocks.emplace_back(words[at], ReadText(words[at + 1]));
        }
        return made::RetroArchState(blocks, withEnd);
    }
    throw std::invalid_argument("unknown command");
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 3) {
        std::fputs(kUsage, stderr);
        return 2;
    }
    try {
        const std::string file = Make(std::vector<std::string>(argv + 2, argv + argc));
        WriteBytes(argv[1], std::vector<std::uint8_t>(file.begin(), file.end()));
    } catch (const std::exception& failure) {
        std::fprintf(stderr, "quorvex_made_file: %s\n%s", failure.what(), kUsage);
        return 2;
    }
    return 0;
}
