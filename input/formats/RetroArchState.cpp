/*
 * Walks a container block by block and hands the first MEM block to the snapshot reader, confined
 * to that block's length. The location found there is held back until the walk has passed the END
 * block and met the end of the stream, so damage further on still refuses the whole container. A
 * MEM block without usable RAM ends the walk at once. Refuse puts the stream's own failure before
 * the text it is given.
 */
#include "RetroArchState.h"

#include <cstring>
#include <string>

#include "HexText.h"
#include "LittleEndian.h"
#include "ViceSnapshot.h"

namespace {

constexpr char kMagic[] = "RASTATE\x01";
constexpr std::size_t kMagicSize = sizeof kMagic - 1;  // 8
constexpr std::size_t kBlockHeaderSize = 8;

// A block id as text: its four bytes, anything not printable as '?'.
std::string IdText(const std::uint8_t* id) {
    std::string text;
    for (int i = 0; i < 4; ++i) {
        text += (id[i] >= 0x20 && id[i] < 0x7F) ? static_cast<char>(id[i]) : '?';
    }
    return text;
}

RamLocation Refuse(const ByteStream& bytes, const std::string& reason) {
    RamLocation result;
    result.kind = RamLocation::refused;
    result.reason = bytes.Failed() ? bytes.failure : reason;
    return result;
}

}  // namespace

bool IsRetroArchState(const std::uint8_t* start, std::size_t have) {
    return have >= kMagicSize && std::memcmp(start, kMagic, kMagicSize) == 0;
}

RamLocation FindRetroArchRam(ByteStream& bytes, std::vector<std::uint8_t>* ram) {
    std::uint8_t magic[kMagicSize] = {};
    if (bytes.Read(magic, kMagicSize) < kMagicSize || std::memcmp(magic, kMagic, kMagicSize) != 0) {
        return Refuse(bytes, "not a RetroArch state");
    }
    RamLocation found;
    bool haveMemory = false;
    for (;;) {
        const std::uint64_t offset = bytes.position;
        std::uint8_t header[kBlockHeaderSize] = {};
        const std::uint64_t got = bytes.Read(header, kBlockHeaderSize);
        // Not a single byte means that the stream ended exactly between two blocks; an end inside
        // a header gets its own text below.
        if (got == 0) {
            return Refuse(bytes, "cut short before its END block");
        }
        if (got < kBlockHeaderSize) {
            return Refuse(bytes, "cut short in the block header at " + HexText(offset));
        }
        if (std::memcmp(header, "END ", 4) == 0) {
            break;
        }
        const std::uint64_t length = LittleEndian(header + 4, 4);
        // A length of 13 gives 8 - 5 = 3 bytes; a length of 16 gives 8 - 0 = 8, which the outer %
        // 8 turns into 0.
        const std::uint64_t padding = (8 - length % 8) % 8;
        const std::string where = "block \"" + IdText(header) + "\" at " + HexText(offset);
        const std::string pastEnd =
            "cut short: " + where + " gives a length of " + std::to_string(length) + " bytes";
        std::uint64_t left = length;
        if (!haveMemory && std::memcmp(header, "MEM ", 4) == 0) {
            haveMemory = true;
            cPartStream data(bytes, length);
            found = FindSnapshotRam(data.Stream(), ram);
            if (!found.Found()) {
                // A block that the file ends inside is cut short, whatever
                // the walk made of its bytes.
                if (data.Left() > 0 && data.Stream().Skip(data.Left()) < data.Left()) {
                    return Refuse(bytes, pastEnd);
                }
                found.reason = "the core's data in " + where + ": " + found.reason;
                return found;
            }
            // The snapshot reader may stop before the block's end, so just what it left is
            // skipped, together with the padding, to land on the next block's header.
            left = data.Left();
        }
        // The length comes from 4 bytes, so this sum cannot overflow 64 bits.
        if (bytes.Skip(left + padding) < left + padding) {
            return Refuse(bytes, pastEnd);
        }
    }
    if (!bytes.AtEnd() || bytes.Failed()) {
        return Refuse(bytes, "bytes after its END block");
    }
    if (!haveMemory) {
        return Refuse(bytes, "no MEM block (the core's data)");
    }
    return found;
}
