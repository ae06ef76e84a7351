#include "cBitmapFile.h"

#include <cstring>
#include <exception>

#include "C64Palette.h"
#include "FileErrors.h"
#include "GuardMappedAccess.h"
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

// Read and write access, no sharing, created or replaced (0x1012). The file
// library refuses, untouched, a file that a standard stream writes to.
constexpr std::uint32_t kOpenFlags =
    cFile::openCreate | cFile::openShareNone | cFile::openReadWrite;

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

void cBitmapFile::Close() {
    view.Unmap();
    mapping.Close();
    file.Close();
}

void cBitmapFile::CloseNoThrow() noexcept {
    view.UnmapNoThrow();
    mapping.CloseNoThrow();
    file.CloseNoThrow();
}

void cBitmapFile::Create(const char* name, std::uint8_t width, std::uint8_t height) {
    Close();
    refusedStreams = 0;
    const std::uint32_t size = FileSize(width, height);
    std::uint8_t* bytes = nullptr;
    try {
        if (!file.Open(name, kOpenFlags, false)) {
            refusedStreams = file.RefusedStreams();
            if (refusedStreams != 0) {
                return;  // a standard stream's file, left as it was
            }
            ThrowLastError(file.GetFullPath().c_str());
        }
        // A writable mapping larger than the new, empty file grows the file
        // to exactly the bitmap's size.
        mapping.Create(file, kPageReadWrite, size, false, nullptr, true);
        view.Map(mapping, kFileMapAllAccess, 0, 0);
        bytes = static_cast<std::uint8_t*>(view.GetBase());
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
    if (pixels == nullptr || col >= width || row >= height) {
        return;  // never write outside the pixel area
    }
    const std::uint32_t stride = 4u * width;
    const std::uint8_t* source = charData + static_cast<std::uint32_t>(code) * 8u;
    std::uint8_t* dest = pixels + (8u * row * width + col) * 4u;

    // Fill bytes of the four colours: the palette index in both pixels.
    std::uint8_t fill[4];
    fill[0] = static_cast<std::uint8_t>((colours[0] & 0x0F) * 0x11);
    fill[1] = static_cast<std::uint8_t>((colours[1] & 0x0F) * 0x11);
    fill[2] = static_cast<std::uint8_t>((colours[2] & 0x0F) * 0x11);
    fill[3] = static_cast<std::uint8_t>((colours[3] & 0x07) * 0x11);

    for (int line = 0; line < 8; ++line) {
        const std::uint8_t bits = *source++;
        dest[0] = fill[(bits >> 6) & 3];
        dest[1] = fill[(bits >> 4) & 3];
        dest[2] = fill[(bits >> 2) & 3];
        dest[3] = fill[bits & 3];
        dest += stride;
    }
}

void cBitmapFile::DrawBox(std::uint8_t x1, std::uint8_t y1, std::uint8_t x2, std::uint8_t y2,
                          std::uint8_t colour) {
    if (pixels == nullptr || x1 >= width || x2 >= width || y1 >= height || y2 >= height) {
        return;  // never write outside the pixel area
    }
    const std::uint32_t stride = 4u * width;
    const auto fill = static_cast<std::uint8_t>(((colour << 4) & 0xFF) | colour);

    // Top and bottom lines: two pixel rows each.
    const int across = 4 * (x2 - x1 + 1);
    if (across > 0) {
        const std::uint32_t rows[4] = {8u * y1, 8u * y1 + 1, 8u * y2 + 6, 8u * y2 + 7};
        for (const std::uint32_t r : rows) {
            std::memset(pixels + r * stride + 4u * x1, fill, static_cast<std::size_t>(across));
        }
    }

    // Side lines: the outer byte (two pixels) of the left and right cells.
    const int down = 8 * (y2 - y1 + 1);
    if (down > 0) {
        std::uint8_t* left = pixels + 8u * y1 * stride + 4u * x1;
        std::uint8_t* right = pixels + 8u * y1 * stride + 4u * x2 + 3u;
        for (int i = 0; i < down; ++i) {
            *left = fill;
            *right = fill;
            left += stride;
            right += stride;
        }
    }
}
