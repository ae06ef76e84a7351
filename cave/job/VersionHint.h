#pragma once
// Tells from the expanded cave whether a dump was read with the other game
// version's addresses. In every cave the lattice's border is steel wall
// except the out-boxes, so in the expanded cave every border tile but those
// few shows the same 2 x 2 characters, which the cave inside the frame does
// not show throughout (memory filled with one value, or noise, shows no
// frame). The check reads only the 3520 bytes it is given, allocates
// nothing and cannot fail, so it may run where a mapped page can fault.

#include <cstddef>
#include <cstdint>

// The expanded cave's size in bytes: 44 rows of 80 character codes.
constexpr std::uint32_t kExpandedCaveBytes = 80 * 44;

// Whether the expanded cave at cave (kExpandedCaveBytes) shows a cave's
// frame: at least 116 of the 120 border tiles alike, and at least a tenth of
// the 760 tiles inside unlike them.
bool ShowsCaveFrame(const std::uint8_t* cave) noexcept;

// The hint for a cave drawn from the version given (1 or 2) whose expanded
// cave shows no frame while the other version's does: "quorvex: hint: this
// looks like a BoulderDash N dump; try /v:N". Null when there is none.
const char* VersionHint(std::uint16_t version, bool usedShowsFrame, bool otherShowsFrame);

// The hint for a dump whose cave shows no frame at either version's
// address, told by the file's first bytes: "quorvex: hint: this does not
// look like a BoulderDash dump (it looks like a PNG picture)", or a JPEG or
// GIF picture, a zip archive, a PDF document, text. Null for any other head,
// and for a head of length 0 (a snapshot's or a compressed file's RAM, which
// is no such file). kFileHeadBytes of the head are enough.
constexpr std::size_t kFileHeadBytes = 512;
const char* NoCaveHint(const std::uint8_t* head, std::size_t length) noexcept;

// The other version's default address of the expanded cave.
std::uint16_t OtherVersionExcave(std::uint16_t version);
