#pragma once
// One line of the report: written to standard output with a newline, then
// flushed. The entry's echo lines and the cave job's report lines alike.

void Say(const char* line);
