#pragma once
// cBitmapFile: a 16-colour, 4-bit, top-down BMP made on disk at its full size,
// mapped read-write, and drawn on by plain stores into the mapped pixel area.
// The canvas is measured in character cells of 8 x 8 pixels; a cell is 4 bytes
// wide and 8 rows high. Destruction completes the file.

#include <cstdint>

#include "CellDrawing.h"
#include "UnwindState.h"
#include "cFile.h"
#include "cFileMapping.h"
#include "cMappedView.h"

class cBitmapFile {
public:
    // Creates the file (replacing any of that name) with headers and palette,
    // once the file library has found room for it: a file of that name is
    // left as it was when the file-size limit or the free space cannot hold
    // the bitmap. A failure leaves the constructor as cFileException, also when another
    // program cuts the new file short before the headers are in it. A file
    // that this process's standard output or standard error writes to is
    // not replaced: it is left exactly as it was, and the object holds
    // nothing (IsRefused, RefusedStreams); no exception.
    cBitmapFile(const char* name, std::uint8_t width, std::uint8_t height);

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
    // The same, with the colours as a table made once for the picture.
    void DrawChar(const std::uint8_t* charData, std::uint8_t code, std::uint8_t col,
                  std::uint8_t row, const cCellColours& colours) {
        PaintChar({pixels, width, height}, charData, code, col, row, colours);
    }

    // Outlines, 2 pixels thick, the block of cells from (x1, y1) to (x2, y2).
    // A call with a coordinate outside the canvas is ignored.
    void DrawBox(std::uint8_t x1, std::uint8_t y1, std::uint8_t x2, std::uint8_t y2,
                 std::uint8_t colour);

    // The view the picture is drawn through, for a guard over the drawing
    // (GuardMappedAccess).
    const cMappedView& GetView() const { return view; }
    // The file the picture is stored in.
    const cFile& GetFile() const { return file; }
    // True when the file was refused as one of the standard streams.
    bool IsRefused() const { return refusedStreams != 0; }
    // The standard streams that write to the refused file (the bits of
    // StandardStreams.h: kStandardOutput, kStandardError); 0 when none.
    std::uint32_t RefusedStreams() const { return refusedStreams; }

    static constexpr std::uint32_t kHeaderSize = 118;  // file header, info header, palette
    static std::uint32_t FileSize(std::uint8_t width, std::uint8_t height);

private:
    void Create(const char* name, std::uint8_t width, std::uint8_t height);
    // Close for a failure path: releases everything, in the same order,
    // without raising.
    void CloseNoThrow() noexcept;

    cFile file;
    cFileMapping mapping;
    cMappedView view;
    std::uint8_t* pixels = nullptr;
    std::uint8_t width = 0;
    std::uint8_t height = 0;
    std::uint32_t refusedStreams = 0;
    UnwindState unwind;
};
