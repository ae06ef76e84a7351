#pragma once
// Whether an open file is the very file this process's standard output
// writes to: the same device and inode, whatever names led to either of
// them. A picture written over the report, or a report appended to the dump
// it describes, would spoil both; the cave job refuses such a file.

class cFile;

// True when file is the file standard output writes to; false when it is
// not, or there is no standard output. Raises cFileException naming the
// file's full path when the open file cannot be examined.
bool IsStandardOutput(const cFile& file);
