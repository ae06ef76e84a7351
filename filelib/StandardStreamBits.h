#pragma once
// The bits that stand for this process's standard streams wherever a set of
// them is passed: by the file library's callers and by its platform layer.

#include <cstdint>

constexpr std::uint32_t kStandardOutput = 1;
constexpr std::uint32_t kStandardError = 2;
