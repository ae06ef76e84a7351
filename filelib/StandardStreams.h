#pragma once
// Which of this process's standard streams write to a file: the same device
// and inode (the same volume serial and file index on Windows), whatever
// names led to either of them. A picture written over the report, or a
// report appended to the dump it describes, would spoil both; the cave job
// refuses such a file.

#include <cstdint>

class cFile;

// Bits of this process's standard streams.
constexpr std::uint32_t kStandardOutput = 1;
constexpr std::uint32_t kStandardError = 2;

// Which standard streams write to the very file `file` is (same device+inode;
// same volume serial and file index on Windows). Raises cFileException
// naming the file's full path when the open file cannot be examined. 0 when
// none (or there is no such stream).
std::uint32_t StandardStreamsOf(const cFile& file);

// The same for the file a name leads to now, without opening it for reading
// or writing (stat on POSIX; a query-only open, access 0, on Windows). 0 when
// the name leads to no file or cannot be examined (the open that follows
// reports that).
std::uint32_t StandardStreamsNamed(const char* name);

// True when standard output is a regular file (a console, terminal, pipe or
// socket can never be one of the run's files); false when it is not or there
// is none.
bool StandardOutputIsRegularFile();

// The standard streams that write to regular files, as bits.
std::uint32_t RegularStandardStreams();
