#pragma once
// cBitmapFile: a 16-colour, 4-bit, top-down BMP made on disk at its full size,
// mapped read-write, and drawn on by plain stores into the mapped pixel area.
// The canvas is measured in character cells of 8 x 8 pixels; a cell is 4 bytes
// wide and 8 rows high. Destruction completes the file.

#include <cstdint>

#include "UnwindState.h"
#include "cFile.h"
#include "cFileMapping.h"
#include "cMappedView.h"

class cBitmapFile {
public:
    // A look at the opened file before anything in it is changed: true
    // refuses the file.
    using Refusal = bool (*)(const cFile& file);

    // Creates the file (replacing any of that name) with headers and palette.
    // A failure leaves the constructor as cFileException, also when another
    // program cuts the new file short before the headers are in it. When
    // refuse is given, it sees the opened file once the share check has
    // passed and before an existing file is emptied; a file it refuses is
    // closed unchanged, and the object holds nothing (IsRefused).
    cBitmapFile(const char* name, std::uint8_t width, std::uint8_t height,
                Refusal refuse = nullptr);

    cBitmapFile(const cBitmapFile&) = delete;
    cBitmapFile& operator=(const cBitmapFile&) = delete;

    virtual ~cBitmapFile() noexcept(false);

    // Unmaps the view, closes the mapping, closes the file, in that order.
    void Close();

    // Paints cell (col, row) from C64 multicolour character data: 8 row bytes
    // of four 2-bit pairs, each pair picking one of the 4 colours (entry 3 by
    // its low 3 bits). A cell outside the canvas is ignored.
    void DrawChar(const std::uint8_t* charData, std::uint8_t code, std::uint8_t col,
                  std::uint8_t row, const std::uint8_t* colours);

    // Outlines, 2 pixels thick, the block of cells from (x1, y1) to (x2, y2).
    // A call with a coordinate outside the canvas is ignored.
    void DrawBox(std::uint8_t x1, std::uint8_t y1, std::uint8_t x2, std::uint8_t y2,
                 std::uint8_t colour);

    // The view the picture is drawn through, for a guard over the drawing
    // (GuardMappedAccess).
    const cMappedView& GetView() const { return view; }
    // The file the picture is stored in.
    const cFile& GetFile() const { return file; }
    // True when the check given at creation refused the opened file.
    bool IsRefused() const { return refused; }

    static constexpr std::uint32_t kHeaderSize = 118;  // file header, info header, palette
    static std::uint32_t FileSize(std::uint8_t width, std::uint8_t height);

private:
    void Create(const char* name, std::uint8_t width, std::uint8_t height, Refusal refuse);
    // Close for a failure path: releases everything, in the same order,
    // without raising.
    void CloseNoThrow() noexcept;

    cFile file;
    cFileMapping mapping;
    cMappedView view;
    std::uint8_t* pixels = nullptr;
    std::uint8_t width = 0;
    std::uint8_t height = 0;
    bool refused = false;
    UnwindState unwind;
};
