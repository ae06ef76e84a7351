#include "cBitmapFile.h"

#include <exception>

#include "C64Palette.h"
#include "CellDrawing.h"
#include "FileErrors.h"
#include "GuardMappedAccess.h"
#include "MappedOutput.h"
#include "cFileException.h"

namespace {

// BMP numbers are little-endian and the 14-byte file header leaves its 4-byte
// fields unaligned, so every field is stored byte by byte.
void Put16(std::uint8_t* at, std::uint16_t value) {
    at[0] = static_cast<std::uint8_t>(value);
    at[1] = static_cast<std::uint8_t>(value >> 8);
}

void Put32(std::uint8_t* at, std::uint32_t value) {
    at[0] = static_cast<std::uint8_t>(value);
    at[1] = static_cast<std::uint8_t>(value >> 8);
    at[2] = static_cast<std::uint8_t>(value >> 16);
    at[3] = static_cast<std::uint8_t>(value >> 24);
}

// The text of the failure when the new file's pages fault while its headers
// are written: another program cut it short, or the system could not write.
constexpr const char* kCutShort = "Cut short or could not be written while the headers were stored";

// What the headers are made of.
struct Headers {
    std::uint8_t* bytes;  // file offset 0 of the view
    std::uint32_t fileSize;
    std::uint32_t pixelWidth;
    std::uint32_t pixelHeight;
};

// Writes the file header, the information header and the palette. Run under
// GuardMappedAccess: it holds nothing that needs destroying.
void WriteHeaders(void* context) noexcept {
    const Headers& headers = *static_cast<const Headers*>(context);
    std::uint8_t* bytes = headers.bytes;

    // File header.
    bytes[0] = 'B';
    bytes[1] = 'M';
    Put32(bytes + 2, headers.fileSize);
    Put16(bytes + 6, 0);
    Put16(bytes + 8, 0);
    Put32(bytes + 10, cBitmapFile::kHeaderSize);

    // Information header: top-down rows (negative height), 4 bits a pixel.
    Put32(bytes + 14, 40);
    Put32(bytes + 18, headers.pixelWidth);
    Put32(bytes + 22, static_cast<std::uint32_t>(-static_cast<std::int32_t>(headers.pixelHeight)));
    Put16(bytes + 26, 1);
    Put16(bytes + 28, 4);
    Put32(bytes + 30, 0);
    Put32(bytes + 34, 0);
    Put32(bytes + 38, 0);
    Put32(bytes + 42, 0);
    Put32(bytes + 46, 16);
    Put32(bytes + 50, 0);

    // Colour table: blue, green, red, 0 for each entry.
    for (int i = 0; i < 16; ++i) {
        Put32(bytes + 54 + 4 * i, kC64Palette[i]);
    }
}

}  // namespace

std::uint32_t cBitmapFile::FileSize(std::uint8_t width, std::uint8_t height) {
    return static_cast<std::uint32_t>(width) * height * 32u + kHeaderSize;
}

cBitmapFile::cBitmapFile(const char* name, std::uint8_t width, std::uint8_t height) {
    Create(name, width, height);
}

cBitmapFile::~cBitmapFile() noexcept(false) { unwind.Unwinding() ? CloseNoThrow() : Close(); }

void cBitmapFile::Close() { CloseMappedOutput(view, mapping, file); }

void cBitmapFile::CloseNoThrow() noexcept { CloseMappedOutputNoThrow(view, mapping, file); }

void cBitmapFile::Create(const char* name, std::uint8_t width, std::uint8_t height) {
    Close();
    refusedStreams = 0;
    const std::uint32_t size = FileSize(width, height);
    std::uint8_t* bytes = nullptr;
    try {
        bytes = CreateMappedOutput(file, mapping, view, name, size);
        if (bytes == nullptr) {
            refusedStreams = file.RefusedStreams();
            return;  // a standard stream's file, left as it was
        }
        Headers headers{bytes, file.GetLength(), 8u * width, 8u * height};
        if (GuardMappedAccess({&view}, WriteHeaders, &headers) != nullptr) {
            ThrowFileText(file.GetFullPath().c_str(), kCutShort);
        }
    } catch (const cFileException&) {
        // Release what was made, view first, and pass the same exception on.
        CloseNoThrow();
        throw;
    }
    this->width = width;
    this->height = height;
    pixels = bytes + kHeaderSize;
}

void cBitmapFile::DrawChar(const std::uint8_t* charData, std::uint8_t code, std::uint8_t col,
                           std::uint8_t row, const std::uint8_t* colours) {
    PaintChar({pixels, width, height}, charData, code, col, row, colours);
}

void cBitmapFile::DrawBox(std::uint8_t x1, std::uint8_t y1, std::uint8_t x2, std::uint8_t y2,
                          std::uint8_t colour) {
    PaintBox({pixels, width, height}, x1, y1, x2, y2, colour);
}
