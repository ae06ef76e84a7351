// The page's program: quorvex, or the companion quorvex-caves when the
// page names it as the first argument. One module for both keeps the
// site small: the two share the file library, the readers of every file
// quorvex reads and the cave's outputs.

#include <cstring>

#include "CavesEntry.h"
#include "Entry.h"
#include "WriteSignals.h"

int main(int argc, char** argv) {
    IgnoreWriteSignals();
    if (argc > 1 && std::strcmp(argv[1], "quorvex-caves") == 0) {
        // The companion sees its own name where a program's name stands.
        return RunQuorvexCaves(argc - 1, argv + 1);
    }
    return RunQuorvex(argc, argv);
}
