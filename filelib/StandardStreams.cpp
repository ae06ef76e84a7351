/*
 * Asks the platform layer which standard streams share a file, and wraps standard output for
 * writing.
 */
#include "StandardStreams.h"

#include "FileErrors.h"
#include "OsFile.h"
#include "cFile.h"

std::uint32_t StandardStreamsOf(const cFile& file) {
    std::uint32_t streams = 0;
    if (!os::StandardStreamsOfFile(file.GetHandle(), &streams)) {
        // Returning 0 instead would read as "no stream writes here".
        ThrowLastError(file.GetFullPath().c_str());
    }
    return streams;
}

std::uint32_t StandardStreamsNamed(const char* name) {
    if (name == nullptr) {
        return 0;
    }
    std::uint32_t streams = 0;
    // A failed lookup yields 0, whatever it left in streams.
    return os::StandardStreamsOfPath(name, &streams) ? streams : 0;
}

std::uint32_t NamedStandardStreams() { return os::NamedStandardStreams(); }

std::unique_ptr<cFile> StandardOutputFile() {
    const os::FileHandle handle = os::StandardOutputHandle();
    if (handle == os::kInvalidFileHandle) {
        ThrowFileText("standard output", "The process has no standard output.");
    }
    // Attached, not owned: destroying the cFile leaves standard output open.
    return std::make_unique<cFile>(handle);
}
