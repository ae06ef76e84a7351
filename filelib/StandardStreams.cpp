/*
 * Reports standard streams as bits handed through untranslated from the platform layer; a failed
 * check raises for an open file but gives 0 for a name.
 */
#include "StandardStreams.h"

#include "FileErrors.h"
#include "OsFile.h"
#include "cFile.h"

static_assert(kStandardOutput == os::kStandardOutputStream &&
                  kStandardError == os::kStandardErrorStream,
              "the library's stream bits are the platform layer's");

std::uint32_t StandardStreamsOf(const cFile& file) {
    std::uint32_t streams = 0;
    if (!os::StandardStreamsOfFile(file.GetHandle(), &streams)) {
        ThrowLastError(file.GetFullPath().c_str());
    }
    return streams;
}

std::uint32_t StandardStreamsNamed(const char* name) {
    if (name == nullptr) {
        return 0;
    }
    std::uint32_t streams = 0;
    // A name that cannot be examined gives the same 0 as one no stream writes to.
    return os::StandardStreamsOfPath(name, &streams) ? streams : 0;
}

bool StandardOutputIsRegularFile() { return os::StandardOutputIsRegularFile(); }

std::uint32_t RegularStandardStreams() { return os::RegularStandardStreams(); }
