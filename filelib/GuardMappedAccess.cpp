/*
 * Turns the views into address ranges, runs the work under the platform layer's guard and
 * translates the index of a faulted range back into its view.
 */
#include "GuardMappedAccess.h"

#include <vector>

#include "FileErrors.h"
#include "OsFile.h"
#include "cMappedView.h"

const cMappedView* GuardMappedAccess(std::initializer_list<const cMappedView*> views,
                                     MappedWork work, void* context) {
    std::vector<os::GuardedRange> ranges;
    ranges.reserve(views.size());
    for (const cMappedView* view : views) {
        ranges.push_back(os::GuardedRange{view->GetBase(), view->GetSize()});
    }
    // Starts at the count, which means no fault: with two views, 1 selects the second and 2 gives
    // nullptr.
    std::size_t faulted = ranges.size();
    if (!os::RunGuarded(ranges.data(), ranges.size(), work, context, &faulted)) {
        ThrowLastError(nullptr);
    }
    return faulted < ranges.size() ? views.begin()[faulted] : nullptr;
}
