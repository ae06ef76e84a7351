#include "cHeldOutput.h"

cHeldOutput::~cHeldOutput() {
    if (ownOutput != nullptr) {
        output.rdbuf(ownOutput);
    }
    if (ownError != nullptr) {
        error.rdbuf(ownError);
    }
}

void cHeldOutput::Bar(std::uint32_t streams) {
    barred |= streams;
    if (IsBarred(kStandardError) && ownError == nullptr) {
        ownError = error.rdbuf(&discard);
    }
    if (IsBarred(kStandardOutput)) {
        if (ownOutput == nullptr) {
            ownOutput = output.rdbuf();
        }
        // The report from now on goes where standard error goes, or nowhere.
        output.rdbuf(error.rdbuf());
    }
}

void cHeldOutput::SayHint() {
    if (!hint.empty() && !IsBarred(kStandardError)) {
        error << hint << std::endl;
    }
    hint.clear();
}
