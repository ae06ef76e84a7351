#pragma once
// Whether a file name names this process's own standard output: the same
// file (device and inode, or volume and file index), however the name spells
// it: /dev/stdout, /proc/self/fd/1, the name of the file that standard
// output was redirected to, a link to it. False when there is no such file
// or no standard output.

bool NamesStandardOutput(const char* name);
