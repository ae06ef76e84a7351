#pragma once
// cEncodedFile: an output whose bytes are encoded before the file exists (a
// PNG, the text map, the JSON, the cave file). Like the bitmap it is made
// at its final length by the create-always open and a writable mapping
// viewed whole, filled by plain stores into the view, and completed by its
// destruction.

#include <cstdint>
#include <string>

#include "UnwindState.h"
#include "cFile.h"
#include "cFileMapping.h"
#include "cMappedView.h"

class cEncodedFile {
public:
    // Creates the file (replacing any of that name) at length bytes,
    // once the file library has found room for it, as cBitmapFile does; a
    // file that a standard stream writes to is left exactly as it was and
    // the object holds nothing (RefusedStreams). A failure leaves the
    // constructor as cFileException. length is not 0.
    cEncodedFile(const char* name, std::uint32_t length);

    cEncodedFile(const cEncodedFile&) = delete;
    cEncodedFile& operator=(const cEncodedFile&) = delete;

    ~cEncodedFile() noexcept(false);

    // Unmaps the view, closes the mapping, closes the file, in that order.
    void Close();

    // Stores the bytes (length of them) into the file under the fault guard: false when a
    // page of the file faulted (another program cut it short, or the
    // system could not write it). Nothing when the object holds nothing.
    bool Store(const std::string& bytes);

    const cMappedView& GetView() const { return view; }
    const cFile& GetFile() const { return file; }
    std::uint32_t RefusedStreams() const { return refusedStreams; }

private:
    void CloseNoThrow() noexcept;

    cFile file;
    cFileMapping mapping;
    cMappedView view;
    std::uint32_t length = 0;
    std::uint8_t* base = nullptr;
    std::uint32_t refusedStreams = 0;
    UnwindState unwind;
};
