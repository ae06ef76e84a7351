#pragma once
// What the unpacking layers refuse, and the texts they give for it.

#include <cstdint>

// The most bytes a compressed layer may unpack to: far above any real state
// (a C128 snapshot unpacks to under 512 KiB), and a bound on the time a
// compressed bomb can take.
constexpr std::uint64_t kMaxUnpacked = std::uint64_t{64} << 20;

constexpr const char* kTooLarge = "unpacks to more than 64 MiB";
constexpr const char* kCutShort = "cut short";
constexpr const char* kBadData = "bad compressed data";
