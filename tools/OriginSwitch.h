#pragma once
// The quorvex switch that makes quorvex read a dump from a file offset.

#include <cstdint>
#include <string>

// "/o:" and the offset in lowercase hexadecimal without leading zeros
// ("/o:d1").
std::string OriginSwitch(std::uint32_t ramOffset);
