/*
 * Swaps the stream's buffer for one in memory; real is non-null only while holding, so a second
 * Hold cannot lose the stream's own buffer.
 */
#include "cHeldOutput.h"

#include <string>

void cHeldOutput::Hold() {
    if (real == nullptr) {
        held.str(std::string());
        real = stream.rdbuf(&held);
    }
}

void cHeldOutput::Release() {
    if (real == nullptr) {
        return;
    }
    // Restored before the write, or the lines would land in held again.
    stream.rdbuf(real);
    real = nullptr;
    const std::string lines = held.str();
    held.str(std::string());
    stream.write(lines.data(), static_cast<std::streamsize>(lines.size()));
    stream.flush();
}

void cHeldOutput::Drop() {
    if (real != nullptr) {
        stream.rdbuf(real);
        real = nullptr;
        held.str(std::string());
    }
}
