// The program's recogniser of files that are no dump, for the page: the
// worker asks it about the first bytes of a raw file that quorvex refused
// for its size (a picture, a text), so that the page names what the file
// looks like in the words of the program's own hint, which a refused run
// never reaches.

#include <cstdint>

#include "job/VersionHint.h"

// head: the file's first bytes (kFileHeadBytes are enough), length: how
// many. Returns the hint's line ("quorvex: hint: this does not look like a
// BoulderDash dump (it looks like ...)"), a text of the program's that
// lives as long as it does, or null where the head shows no kind of file
// the recogniser knows (the program's own line then speaks of the cave
// frames, which a run refused for its size never looked at).
extern "C" const char* quorvex_page_file_hint(const std::uint8_t* head, std::uint32_t length) {
    const char* hint = NoCaveHint(head, length);
    return hint == NoCaveHint(nullptr, 0) ? nullptr : hint;
}
