#pragma once
// Offsets in the readers' messages: "$" and lowercase hexadecimal digits,
// as the report prints C64 addresses.

#include <cstdint>
#include <string>

// "$" and value in lowercase hexadecimal without leading zeros ("$d1").
std::string HexText(std::uint64_t value);
