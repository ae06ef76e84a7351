/*
 * Makes a file of fixed length, maps it and fills it through the view; both ways of closing
 * release view, mapping, then file.
 */
#include "cEncodedFile.h"

#include "MappedOutput.h"
#include "cFileException.h"

cEncodedFile::cEncodedFile(const char* name, std::uint32_t length) : length(length) {
    try {
        base = CreateMappedOutput(file, mapping, view, name, length);
    } catch (const cFileException&) {
        // Release what was made, view first, and pass the same exception on.
        CloseNoThrow();
        throw;
    }
    if (base == nullptr) {
        refusedStreams = file.RefusedStreams();
    }
}

// Close may raise, and a second exception during unwinding would end the process.
cEncodedFile::~cEncodedFile() noexcept(false) { unwind.Unwinding() ? CloseNoThrow() : Close(); }

void cEncodedFile::Close() {
    view.Unmap();
    mapping.Close();
    file.Close();
}

void cEncodedFile::CloseNoThrow() noexcept {
    view.UnmapNoThrow();
    mapping.CloseNoThrow();
    file.CloseNoThrow();
}

// Returns true without copying when nothing is mapped or the size differs from length.
bool cEncodedFile::Store(const std::string& bytes) {
    return base == nullptr || bytes.size() != length ||
           StoreGuarded(view, base, bytes.data(), bytes.size());
}
