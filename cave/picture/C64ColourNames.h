#pragma once
// The names that cave files give the C64's 16 colours, by colour code.

constexpr const char* kC64ColourNames[16] = {
    "Black",  "White", "Red",      "Cyan",  "Purple", "Green",      "Blue",      "Yellow",
    "Orange", "Brown", "LightRed", "Gray1", "Gray2",  "LightGreen", "LightBlue", "Gray3",
};
