#pragma once
// The hint after a file error of the dump's or the output's open: the
// design's four lines say which call failed and why, but not whether the
// dump or the output is at fault, nor which part of its path. The hint says
// so in plain words, in the version hint's form, on standard error:
// "quorvex: hint: the output's folder does not exist: /home/fan/nodir".

#include <string>

// Which of the run's files an open was for.
enum class FileRole { dump, output };

// The hint for a failed open of the file of that name, told by what the
// name leads to now: a folder, nothing with its folder there, or nothing in
// a folder that does not exist. Empty when none of these (the file is there,
// and the system's reason stands alone).
std::string FileHint(FileRole role, const char* name);
