#pragma once
// Which of this process's standard streams write to a file: the same device
// and inode (the same volume serial and file index on Windows), whatever
// names led to either of them. A picture written over the report, or a
// report appended to the dump it describes, would spoil both; the cave job
// refuses such a file.

#include <cstdint>
#include <memory>

#include "StandardStreamBits.h"

class cFile;

// Which standard streams write to the very file `file` is (same device and
// inode, or for a device node the same device; same volume serial and file
// index on Windows). Raises cFileException
// naming the file's full path when the open file cannot be examined. 0 when
// none (or there is no such stream).
std::uint32_t StandardStreamsOf(const cFile& file);

// The same for the file a name leads to now, without opening it for reading
// or writing (stat on POSIX; a query-only open, access 0, on Windows). 0 when
// the name leads to no file or cannot be examined (the open that follows
// reports that).
std::uint32_t StandardStreamsNamed(const char* name);

// The process's standard output as a file to write to, not owned: the file
// library writes the bytes as given (no line ends translated on Windows).
// Raises cFileException when the process has no standard output.
std::unique_ptr<cFile> StandardOutputFile();

// The standard streams that a file name can lead to, as bits, and so may be
// one of the files a run names: on POSIX every open one but a socket (a
// regular file, a device, a terminal, a pipe, which /dev/stdout names); on
// Windows a disk file. A closed stream is none.
std::uint32_t NamedStandardStreams();
