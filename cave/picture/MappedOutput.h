#pragma once
// What every output file of the cave job shares: it is made at its final
// length through the file library's create-always open and a writable
// mapping, viewed whole, and filled by plain stores under the fault guard.

#include <cstddef>
#include <cstdint>

class cFile;
class cFileMapping;
class cMappedView;

// Makes sure that a file of size bytes can be had under name (the file-size
// limit, the free space), then opens the file for reading and writing, no
// sharing, created or replaced (0x1012), and grows it to size bytes through
// a read-write mapping viewed whole. Returns the view's first byte; null when
// the file library refused a file that a standard stream writes to (left as
// it was; file.RefusedStreams() tells which). A failure passes on as
// cFileException; the caller releases what was made.
std::uint8_t* CreateMappedOutput(cFile& file, cFileMapping& mapping, cMappedView& view,
                                 const char* name, std::uint32_t size);

// Unmaps the view, closes the mapping, closes the file, in that order; each
// step does nothing when its object holds nothing. A failure passes on as
// cFileException.
void CloseMappedOutput(cMappedView& view, cFileMapping& mapping, cFile& file);

// The same for a failure path or an unwinding destructor: releases
// everything, in the same order, without raising.
void CloseMappedOutputNoThrow(cMappedView& view, cFileMapping& mapping, cFile& file) noexcept;

// Copies count bytes to at, inside the view, under the fault guard: false
// when a page of the view faulted (the file was cut short by another
// program, or could not be written).
bool StoreGuarded(const cMappedView& view, std::uint8_t* at, const void* bytes, std::size_t count);
