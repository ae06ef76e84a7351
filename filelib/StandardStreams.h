#pragma once
// Which of this process's standard streams write to a file: the same device
// and inode (the same volume serial and file index on Windows), whatever
// names led to either of them. A picture written over the report, or a
// report appended to the dump it describes, would spoil both; the cave job
// refuses such a file.

#include <cstdint>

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

// The standard streams that a file name can lead to, as bits, and so may be
// one of the files a run names: on POSIX every open one but a socket (a
// regular file, a device, a terminal, a pipe, which /dev/stdout names); on
// Windows a disk file. A closed stream is none.
std::uint32_t NamedStandardStreams();

// At start-up, before the first file is opened or the first line written:
// a standard stream closed at start-up gets the null device (POSIX), so that
// no file of the run is taken for it, and the lines written to it are lost.
// Standard output and standard error are then looked at once; every call
// above compares with what was seen then. Standard output gets a buffer of
// its own, so that the C library does not look at it again before its first
// write (every line is flushed as it ends, whatever the buffering).
// Returns the streams among standard output and standard error that were
// closed at start-up.
std::uint32_t PrepareStandardStreams();

// For a test that points its standard streams elsewhere: the next call
// above looks at them again.
void ForgetStandardStreams();
