#include "FileHints.h"

#include <filesystem>
#include <system_error>

#include "MakeFullPath.h"

namespace fs = std::filesystem;

namespace {

constexpr const char* kHint = "quorvex: hint: ";

// The folder part of a full path: up to its last separator, which stays
// where it is the root ("/", "C:\").
std::string FolderOf(const std::string& path) {
    const std::size_t last = path.find_last_of("/\\");
    if (last == std::string::npos) {
        return ".";
    }
    const bool root = last == 0 || (last == 2 && path[1] == ':');
    return path.substr(0, root ? last + 1 : last);
}

}  // namespace

std::string FileHint(FileRole role, const char* name) {
    std::string full;
    MakeFullPath(full, name);
    std::error_code failure;
    const fs::file_status named = fs::status(full, failure);
    const char* file = role == FileRole::dump ? "the dump" : "the output";
    if (fs::is_directory(named)) {
        return std::string(kHint) + file + " is a folder: " + full;
    }
    // Anything else that is there, or cannot be looked at (a loop of
    // links, no right to search): the system's reason stands alone.
    if (named.type() != fs::file_type::not_found) {
        return std::string();
    }
    const std::string folder = FolderOf(full);
    const char* folderOf = role == FileRole::dump ? "the dump's" : "the output's";
    const fs::file_status holder = fs::status(folder, failure);
    if (holder.type() == fs::file_type::not_found) {
        return std::string(kHint) + folderOf + " folder does not exist: " + folder;
    }
    if (fs::exists(holder) && !fs::is_directory(holder)) {
        return std::string(kHint) + folderOf + " folder is not a folder: " + folder;
    }
    // An output that is not there is what its open makes: its failure had
    // another reason.
    return role == FileRole::dump && fs::is_directory(holder)
               ? std::string(kHint) + "the dump does not exist: " + full
               : std::string();
}
