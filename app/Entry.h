#pragma once
// The program's entry: command line, settings, switch report, cave job and
// exit status (0 when the bitmap was written, 1 on every failure). The report
// goes to standard output; the cave job writes to standard error only what
// may not reach a standard output that is one of the run's own files.

#include <cstdint>

int RunQuorvex(std::int32_t argc, const char* const* argv);

// The usage text.
void PrintUsage();
