/*
 * Creates a mapped file of fixed length, takes its bytes in one guarded store, and releases it
 * through Close or on destruction.
 */
#include "cEncodedFile.h"

#include "cFileException.h"
#include "picture/MappedOutput.h"

cEncodedFile::cEncodedFile(const char* name, std::uint32_t length) : length(length) {
    // A constructor that throws gets no destructor call, so the release has to happen here.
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

// Close may raise, and a second exception during unwinding would end the program.
cEncodedFile::~cEncodedFile() noexcept(false) { unwind.Unwinding() ? CloseNoThrow() : Close(); }

void cEncodedFile::Close() { CloseMappedOutput(view, mapping, file); }

void cEncodedFile::CloseNoThrow() noexcept { CloseMappedOutputNoThrow(view, mapping, file); }

bool cEncodedFile::Store(const std::string& bytes) {
    return base == nullptr || bytes.size() != length ||
           StoreGuarded(view, base, bytes.data(), bytes.size());
}
