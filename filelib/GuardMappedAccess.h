#pragma once
// Runs work that reads or writes the bytes of mapped views so that a page
// fault on one of those views ends the work instead of the process. On
// POSIX a mapped page whose file was cut short by another program, or could
// not be read (an I/O error), faults with SIGBUS on the next access; with
// the guard that access returns to GuardMappedAccess, which reports the
// view. Faults on any other memory crash the program as they always would.
//
// The work is a plain noexcept function over a context: a fault leaves it
// by a jump, without unwinding, so it must hold nothing that needs
// destroying (no strings, vectors, streams or locks) and must not raise.
// On Windows a page of a view that cannot be read in or written back (a
// network file whose server went away; under Wine also a file cut short by
// a host program, or a full file system) raises a structured exception at
// the access, which the guard catches likewise (filelib/os/win32/FaultGuard.cpp).
//
// Under Emscripten (the page and the node builds) a mapping is a copy of
// the file's bytes in the program's own memory, made when the view is mapped
// and written back when it is unmapped: no access to it can fault, whatever
// happens to the file meanwhile, so the guard is in place there but never
// has anything to catch.

#include <initializer_list>

class cMappedView;

using MappedWork = void (*)(void* context) noexcept;

// Runs work(context) over the views. Returns the view whose bytes faulted
// (the work stopped at that access), or nullptr when the work ran to its
// end. Raises cFileException (with no name) when the guard cannot be set up
// or taken down.
const cMappedView* GuardMappedAccess(std::initializer_list<const cMappedView*> views,
                                     MappedWork work, void* context);
