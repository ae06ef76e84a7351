/*
 * Formats an offset as switch text: 209 gives "/o:d1".
 */
#include "OriginSwitch.h"

#include <cstdio>

std::string OriginSwitch(std::uint32_t ramOffset) {
    // The longest text, with 8 digits and the NUL, takes 12 bytes.
    char text[16];
    std::snprintf(text, sizeof text, "/o:%lx", static_cast<unsigned long>(ramOffset));
    return text;
}
