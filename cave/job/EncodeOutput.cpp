/*
 * Builds a whole output in memory, so that its bytes are complete before a file is needed. The
 * format picks the encoder: the PNG is made from a canvas the drawing is painted on, the data
 * formats from the facts of the drawing and the input's name. A false return leaves bytes
 * unassigned.
 */
#include "EncodeOutput.h"

#include <utility>

#include "outputs/BdcffFile.h"
#include "outputs/CaveJson.h"
#include "outputs/PngFile.h"
#include "outputs/TextMap.h"
#include "picture/C64Palette.h"
#include "picture/cCanvas.h"

bool EncodeOutput(OutputFormat format, const Drawing& drawing, const char* inputName,
                  std::string& bytes) {
    switch (format) {
        case OutputFormat::png: {
            cCanvas picture(kCaveWidth, kCaveHeight);
            DrawPicture(drawing, picture);
            // The canvas is measured in cells of 8 x 8 pixels: 80 x 44 cells give 640 x 352.
            bytes = EncodePng(picture.Pixels(), 8u * picture.Width(), 8u * picture.Height(),
                              kC64Palette);
            return true;
        }
        case OutputFormat::text:
            bytes = CaveTextFile(FactsOf(drawing, inputName));
            return true;
        case OutputFormat::json:
            bytes = CaveJsonFile(FactsOf(drawing, inputName));
            return true;
        case OutputFormat::bdcff: {
            BdcffResult cave = MakeBdcffFile(FactsOf(drawing, inputName));
            if (!cave.made) {
                // When no file was made, text holds the refusal instead.
                return Refuse(cave.text.c_str());
            }
            bytes = std::move(cave.text);
            return true;
        }
        case OutputFormat::bmp:
            break;
    }
    return false;
}
