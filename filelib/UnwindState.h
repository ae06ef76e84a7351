#pragma once
// Tells a destructor whether it runs because an exception is leaving the
// scope of its object. Raising from a destructor then would end the program
// (two exceptions at once), so the file library's destructors release
// quietly in that case and raise a failed release only otherwise.
//
// The count of exceptions in flight is taken when the object is made and
// compared with the count when it is destroyed. Comparing with zero instead
// would be wrong for an object made and destroyed inside a destructor that
// itself runs during unwinding: that object's own failure is not part of the
// unwinding and must still raise.

#include <exception>

class UnwindState {
public:
    UnwindState() noexcept : atConstruction(std::uncaught_exceptions()) {}

    // True while more exceptions are in flight than when the owner was made.
    bool Unwinding() const noexcept { return std::uncaught_exceptions() > atConstruction; }

private:
    int atConstruction;
};
