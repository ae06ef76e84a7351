// quorvex with a hook at the platform layer's test seams: the program
// exactly as app/main.cpp runs it, over the same libraries, except that one
// seam point of the platform layer changes the run's input or output file
// once, as another program might at that very moment.
//
//   quorvex_seams POINT:N:ACTION QUORVEX-ARGUMENTS...
//
// POINT is before-stamp, after-stamp or guard-armed (os::SeamPoint); N
// counts the visits of that point, from 1. ACTION is one of
//   shrink-input:BYTES  cut the input to BYTES bytes
//   grow-input:BYTES    append BYTES zero bytes to the input
//   rewrite-input       write every byte of the input anew, inverted, in place
//   save-input          truncate the input, then write it anew, inverted, in
//                       4 KiB pieces, as stdio saves a file
//   touch-input         write the input's own bytes back over it, in place
//   resave-input        write the bytes of INPUT.next over the input, in
//                       place, and put its modification time back, as a
//                       save through a shared mapping whose pages were dirty
//                       already leaves it
//   truncate-input      cut the input to 0 bytes
//   chmod-input         make the input read-only for everyone (its bytes stay)
//   link-input          give the input a second name, INPUT.link
//   replace-input       rename a new file, the input inverted, over its name,
//                       as editors and emulators save
//   truncate-output     cut the output to 0 bytes
//   remove-output       remove the output's name
//   replace-output      rename a new, empty file over the output's name
//   move-output-folder  rename the folder that holds the output to FOLDER.moved
// The input and the output are the last two arguments. A bad seam prints a
// line to the error stream and ends with status 2; an action that fails
// ends the run at once with status 3.

#include <algorithm>
#include <csignal>
#include <cstdint>
#include <cstdlib>
#include <exception>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <stdexcept>
#include <string>
#include <vector>

#include "Entry.h"
#include "OsFile.h"
#include "StandardStreams.h"

namespace fs = std::filesystem;

namespace {

struct Seam {
    os::SeamPoint point = os::SeamPoint::BeforeStamp;
    long visit = 0;
    std::string action;
    std::uintmax_t bytes = 0;
    const char* input = nullptr;
    const char* output = nullptr;
    long visits = 0;
};

Seam seam;

std::vector<char> ReadAll(const char* name) {
    std::ifstream in(name, std::ios::binary);
    return std::vector<char>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void Invert(std::vector<char>& bytes) {
    for (char& byte : bytes) {
        byte = static_cast<char>(~byte);
    }
}

void WriteInPlace(const char* name, const std::vector<char>& bytes) {
    std::fstream out(name, std::ios::binary | std::ios::in | std::ios::out);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    if (!out.flush()) {
        throw std::runtime_error("cannot write the input in place");
    }
}

void Act() {
    if (seam.action == "shrink-input") {
        fs::resize_file(seam.input, seam.bytes);
    } else if (seam.action == "grow-input") {
        fs::resize_file(seam.input, fs::file_size(seam.input) + seam.bytes);
    } else if (seam.action == "rewrite-input") {
        std::vector<char> bytes = ReadAll(seam.input);
        Invert(bytes);
        WriteInPlace(seam.input, bytes);
    } else if (seam.action == "save-input") {
        std::vector<char> bytes = ReadAll(seam.input);
        Invert(bytes);
        std::ofstream out(seam.input, std::ios::binary | std::ios::trunc);
        for (std::size_t at = 0; at < bytes.size(); at += 4096) {
            const std::size_t piece = std::min<std::size_t>(4096, bytes.size() - at);
            out.write(bytes.data() + at, static_cast<std::streamsize>(piece));
            out.flush();
        }
        if (!out) {
            throw std::runtime_error("cannot save the input");
        }
    } else if (seam.action == "touch-input") {
        WriteInPlace(seam.input, ReadAll(seam.input));
    } else if (seam.action == "resave-input") {
        const fs::file_time_type time = fs::last_write_time(seam.input);
        WriteInPlace(seam.input, ReadAll((std::string(seam.input) + ".next").c_str()));
        fs::last_write_time(seam.input, time);
    } else if (seam.action == "truncate-input") {
        fs::resize_file(seam.input, 0);
    } else if (seam.action == "chmod-input") {
        fs::permissions(seam.input,
                        fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read,
                        fs::perm_options::replace);
    } else if (seam.action == "link-input") {
        fs::create_hard_link(seam.input, std::string(seam.input) + ".link");
    } else if (seam.action == "replace-input") {
        std::vector<char> bytes = ReadAll(seam.input);
        Invert(bytes);
        const std::string made = std::string(seam.input) + ".new";
        std::ofstream(made, std::ios::binary)
            .write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
        fs::rename(made, seam.input);
    } else if (seam.action == "remove-output") {
        fs::remove(seam.output);
    } else if (seam.action == "replace-output") {
        const std::string made = std::string(seam.output) + ".new";
        std::ofstream(made, std::ios::binary).put('x');
        fs::rename(made, seam.output);
    } else if (seam.action == "move-output-folder") {
        const fs::path folder = fs::absolute(seam.output).parent_path();
        fs::rename(folder, folder.string() + ".moved");
    } else {  // truncate-output
        fs::resize_file(seam.output, 0);
    }
}

int OnSeam(os::SeamPoint point) {
    if (point != seam.point || ++seam.visits != seam.visit) {
        return 0;
    }
    try {
        Act();
    } catch (const std::exception& failure) {
        std::cerr << "quorvex_seams: " << seam.action << " failed: " << failure.what() << std::endl;
        std::_Exit(3);
    }
    return 0;
}

bool ParsePoint(const std::string& text, os::SeamPoint& point) {
    if (text == "before-stamp") {
        point = os::SeamPoint::BeforeStamp;
    } else if (text == "after-stamp") {
        point = os::SeamPoint::AfterStamp;
    } else if (text == "guard-armed") {
        point = os::SeamPoint::GuardArmed;
    } else {
        return false;
    }
    return true;
}

// POINT:N:ACTION[:BYTES]
bool ParseSeam(const std::string& text) {
    std::vector<std::string> parts;
    std::size_t start = 0;
    for (std::size_t colon; (colon = text.find(':', start)) != std::string::npos;
         start = colon + 1) {
        parts.push_back(text.substr(start, colon - start));
    }
    parts.push_back(text.substr(start));
    if (parts.size() < 3 || !ParsePoint(parts[0], seam.point)) {
        return false;
    }
    seam.visit = std::strtol(parts[1].c_str(), nullptr, 10);
    seam.action = parts[2];
    const bool sized = seam.action == "shrink-input" || seam.action == "grow-input";
    static const char* const kPlain[] = {"rewrite-input", "save-input",     "touch-input",
                                         "resave-input",  "truncate-input", "chmod-input",
                                         "link-input",    "replace-input",  "truncate-output",
                                         "remove-output", "replace-output", "move-output-folder"};
    const bool known =
        sized || std::find(std::begin(kPlain), std::end(kPlain), seam.action) != std::end(kPlain);
    if (!known || seam.visit < 1 || parts.size() != (sized ? 4u : 3u)) {
        return false;
    }
    if (sized) {
        seam.bytes = std::strtoull(parts[3].c_str(), nullptr, 10);
    }
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 4 || !ParseSeam(argv[1])) {
        std::cerr << "usage: quorvex_seams POINT:N:ACTION[:BYTES] QUORVEX-ARGUMENTS..."
                  << std::endl;
        return 2;
    }
    PrepareStandardStreams();  // as app/main.cpp
    seam.input = argv[argc - 2];
    seam.output = argv[argc - 1];
#ifdef SIGPIPE
    std::signal(SIGPIPE, SIG_IGN);  // as app/main.cpp
#endif
#ifdef SIGXFSZ
    std::signal(SIGXFSZ, SIG_IGN);
#endif
    os::SetSeamHook(OnSeam);
    // The seam takes the place of the program's name.
    return RunQuorvex(argc - 1, argv + 1);
}
