#pragma once
// The entry of quorvex-caves: the command line, the switches read as quorvex
// reads them, the report's streams, the job and the exit status (0 when the
// output was written, 1 on every failure).

#include <cstdint>

int RunQuorvexCaves(std::int32_t argc, const char* const* argv);
