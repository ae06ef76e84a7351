/*
 * Writes through std::cout, so a buffer swapped into it receives the line.
 */
#include "ReportLine.h"

#include <iostream>

void Say(const char* line) { std::cout << line << std::endl; }
