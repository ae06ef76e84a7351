/*
 * Builds the whole output in memory, PNG from the picture's pixels, the data formats from the
 * facts.
 */
#include "EncodeOutput.h"

#include <utility>

#include "BdcffFile.h"
#include "C64Palette.h"
#include "CaveJson.h"
#include "CaveRun.h"
#include "PngFile.h"
#include "TextMap.h"
#include "cCanvas.h"

bool EncodeOutput(OutputFormat format, const cCanvas& picture, const CaveFacts& facts,
                  std::string& bytes) {
    switch (format) {
        case OutputFormat::png:
            // Width and Height count cells of 8 pixels, so 80 by 44 cells give 640 by 352.
            bytes = EncodePng(picture.Pixels(), 8u * picture.Width(), 8u * picture.Height(),
                              kC64Palette);
            return true;
        case OutputFormat::text:
            bytes = CaveTextFile(facts);
            return true;
        case OutputFormat::json:
            bytes = CaveJsonFile(facts);
            return true;
        case OutputFormat::bdcff: {
            BdcffResult cave = MakeBdcffFile(facts);
            // On failure text holds the refusal's line instead of the file, and bytes stays
            // untouched.
            if (!cave.made) {
                return Refuse(cave.text.c_str());
            }
            bytes = std::move(cave.text);
            return true;
        }
        case OutputFormat::bmp:
            break;
    }
    // Reached for bmp: false without a printed line.
    return false;
}
