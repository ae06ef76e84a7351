#pragma once
// The program's entry: command line, settings, switch report, cave job and
// exit status (0 when the bitmap was written, 1 on every failure). Everything
// is printed on standard output.

#include <cstdint>

int RunQuorvex(std::int32_t argc, const char* const* argv);

// The usage text.
void PrintUsage();
