/*
 * Formats through a 24-byte buffer; the longest text needs 18 with its terminator.
 */
#include "HexText.h"

#include <cstdio>

std::string HexText(std::uint64_t value) {
    char text[24];
    std::snprintf(text, sizeof text, "$%llx", static_cast<unsigned long long>(value));
    return text;
}
