#include "VersionHint.h"

namespace {

constexpr std::uint32_t kCaveWidth = 80;  // character cells
constexpr std::uint32_t kTilesAcross = 40;
constexpr std::uint32_t kTilesDown = 22;
constexpr std::uint32_t kBorderTiles = 2 * kTilesAcross + 2 * (kTilesDown - 2);  // 120
constexpr std::uint32_t kInnerTiles = (kTilesAcross - 2) * (kTilesDown - 2);     // 760
// Border tiles that may differ from the steel wall: the out-boxes.
constexpr std::uint32_t kMostOddBorderTiles = 4;
constexpr std::uint32_t kFewestUnlikeInside = kInnerTiles / 10;

constexpr std::uint16_t kExcave[2] = {0x4003, 0x1003};  // versions 1 and 2

// The four character codes of the tile at (column, row), as one number.
std::uint32_t TileAt(const std::uint8_t* cave, std::uint32_t column, std::uint32_t row) {
    const std::uint8_t* top = cave + 2 * row * kCaveWidth + 2 * column;
    const std::uint8_t* bottom = top + kCaveWidth;
    return static_cast<std::uint32_t>(top[0]) | (static_cast<std::uint32_t>(top[1]) << 8) |
           (static_cast<std::uint32_t>(bottom[0]) << 16) |
           (static_cast<std::uint32_t>(bottom[1]) << 24);
}

}  // namespace

bool ShowsCaveFrame(const std::uint8_t* cave) noexcept {
    std::uint32_t border[kBorderTiles];
    std::uint32_t n = 0;
    for (std::uint32_t column = 0; column < kTilesAcross; ++column) {
        border[n++] = TileAt(cave, column, 0);
        border[n++] = TileAt(cave, column, kTilesDown - 1);
    }
    for (std::uint32_t row = 1; row < kTilesDown - 1; ++row) {
        border[n++] = TileAt(cave, 0, row);
        border[n++] = TileAt(cave, kTilesAcross - 1, row);
    }
    // The border's tile that is nearly all of it, if any: more than half
    // of the border, so the majority vote finds it in one pass.
    std::uint32_t wall = border[0];
    std::uint32_t votes = 0;
    for (const std::uint32_t tile : border) {
        if (votes == 0) {
            wall = tile;
        }
        if (tile == wall) {
            ++votes;
        } else {
            --votes;
        }
    }
    std::uint32_t most = 0;
    for (const std::uint32_t tile : border) {
        most += tile == wall ? 1 : 0;
    }
    if (most + kMostOddBorderTiles < kBorderTiles) {
        return false;
    }
    std::uint32_t unlike = 0;
    for (std::uint32_t row = 1; row < kTilesDown - 1; ++row) {
        for (std::uint32_t column = 1; column < kTilesAcross - 1; ++column) {
            unlike += TileAt(cave, column, row) != wall ? 1 : 0;
            if (unlike >= kFewestUnlikeInside) {
                return true;
            }
        }
    }
    return false;
}

const char* VersionHint(std::uint16_t version, bool usedShowsFrame, bool otherShowsFrame) {
    if (usedShowsFrame || !otherShowsFrame) {
        return nullptr;
    }
    return version == 2 ? "quorvex: hint: this looks like a BoulderDash 1 dump; try /v:1"
                        : "quorvex: hint: this looks like a BoulderDash 2 dump; try /v:2";
}

namespace {

// The kinds of file that people give by mistake, by their first bytes.
struct FileKind {
    const char* signature;
    std::size_t length;
    const char* hint;
};

constexpr FileKind kFileKinds[] = {
    {"\x89PNG\r\n\x1a\n", 8,
     "quorvex: hint: this does not look like a BoulderDash dump (it looks like a PNG picture)"},
    {"\xff\xd8\xff", 3,
     "quorvex: hint: this does not look like a BoulderDash dump (it looks like a JPEG picture)"},
    {"GIF87a", 6,
     "quorvex: hint: this does not look like a BoulderDash dump (it looks like a GIF picture)"},
    {"GIF89a", 6,
     "quorvex: hint: this does not look like a BoulderDash dump (it looks like a GIF picture)"},
    {"PK\x03\x04", 4,
     "quorvex: hint: this does not look like a BoulderDash dump (it looks like a zip archive)"},
    {"%PDF-", 5,
     "quorvex: hint: this does not look like a BoulderDash dump (it looks like a PDF document)"},
};

constexpr const char* kText =
    "quorvex: hint: this does not look like a BoulderDash dump (it looks like text)";

bool StartsWith(const std::uint8_t* head, std::size_t length, const FileKind& kind) {
    if (length < kind.length) {
        return false;
    }
    for (std::size_t i = 0; i < kind.length; ++i) {
        if (head[i] != static_cast<std::uint8_t>(kind.signature[i])) {
            return false;
        }
    }
    return true;
}

// Text: no control character but tab, line ends and form feed, no DEL.
// Bytes from 0x80 up pass, as UTF-8 and the 8-bit code pages have letters
// there. A C64 dump has zeros within its first bytes.
bool IsText(const std::uint8_t* head, std::size_t length) {
    for (std::size_t i = 0; i < length; ++i) {
        const std::uint8_t byte = head[i];
        const bool space = byte == '\t' || byte == '\n' || byte == '\r' || byte == '\f';
        if ((byte < 0x20 && !space) || byte == 0x7F) {
            return false;
        }
    }
    return length != 0;
}

}  // namespace

const char* NoCaveHint(const std::uint8_t* head, std::size_t length) noexcept {
    for (const FileKind& kind : kFileKinds) {
        if (StartsWith(head, length, kind)) {
            return kind.hint;
        }
    }
    return IsText(head, length) ? kText : nullptr;
}

std::uint16_t OtherVersionExcave(std::uint16_t version) {
    return version == 2 ? kExcave[0] : kExcave[1];
}
