#pragma once
// Whether a file name names this process's own standard output: the same
// file (device and inode), however the name spells it: /dev/stdout,
// /proc/self/fd/1, the name of the file that standard output was redirected
// to, a link to it. False when there is no such file or no standard output,
// and always on Windows, where opening the output without sharing already
// fails for a file that standard output holds open for writing.

bool NamesStandardOutput(const char* name);
