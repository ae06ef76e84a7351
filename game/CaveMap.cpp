#include "CaveMap.h"

#include <algorithm>
#include <cstring>

std::uint8_t cCaveRandom::Next() {
    const unsigned t1 = (s1 & 1U) * 128U;
    const unsigned t2 = s2 >> 1U;
    unsigned a = s2 + (s2 & 1U) * 128U;
    const unsigned c1 = a > 0xFFU ? 1U : 0U;
    a = (a & 0xFFU) + c1 + 0x13U;
    const unsigned c2 = a > 0xFFU ? 1U : 0U;
    s2 = static_cast<std::uint8_t>(a);
    a = s1 + c2 + t1;
    const unsigned c3 = a > 0xFFU ? 1U : 0U;
    a = (a & 0xFFU) + c3 + t2;
    s1 = static_cast<std::uint8_t>(a);
    return s1;
}

LineStep LineStepOf(std::uint8_t direction) {
    static constexpr LineStep kSteps[] = {
        {0, -1}, {1, -1}, {1, 0}, {1, 1}, {0, 1}, {-1, 1}, {-1, 0}, {-1, -1}, {0, -2},
    };
    return direction <= 8 ? kSteps[direction] : kSteps[0];
}

namespace {

// The random numbers of the fill, a table step each. The generator's second
// state byte runs on by itself; only the first depends on both. So per value
// of the second byte a table gives its successor, half of it (which the
// first byte's step adds) and the carry its step passes on; a second table
// gives the first byte's own part of its step, for each first byte and
// carry. Both are made at compile time from the same steps as
// cCaveRandom::Next.
struct SecondByteStep {
    std::uint8_t next;
    std::uint8_t half;
    std::uint16_t carryRow;  // the carry times 256: the row of the first byte's table
};

struct RandomTables {
    SecondByteStep second[256];
    std::uint8_t first[512];  // carry * 256 + first byte
};

constexpr RandomTables MakeRandomTables() {
    RandomTables tables{};
    for (unsigned s2 = 0; s2 < 256; ++s2) {
        unsigned a = s2 + (s2 & 1U) * 128U;
        const unsigned c1 = a > 0xFFU ? 1U : 0U;
        a = (a & 0xFFU) + c1 + 0x13U;
        const unsigned c2 = a > 0xFFU ? 1U : 0U;
        tables.second[s2] = {static_cast<std::uint8_t>(a), static_cast<std::uint8_t>(s2 >> 1U),
                             static_cast<std::uint16_t>(c2 * 256U)};
    }
    for (unsigned c2 = 0; c2 < 2; ++c2) {
        for (unsigned s1 = 0; s1 < 256; ++s1) {
            const unsigned a = s1 + c2 + (s1 & 1U) * 128U;
            const unsigned c3 = a > 0xFFU ? 1U : 0U;
            tables.first[c2 * 256U + s1] = static_cast<std::uint8_t>((a & 0xFFU) + c3);
        }
    }
    return tables;
}

constexpr RandomTables kRandomTables = MakeRandomTables();

// The cells the border and the objects paint, and which they are: painting
// is plain assignment, the last painter of a cell winning.
struct PaintedCells {
    CaveMap& cells;
    CaveMap& mask;
};

// Paints one cell where the game's linear buffer puts it: the column runs on
// into the next row (or back into the row above), and a cell outside the 22
// rows is dropped.
void Paint(PaintedCells& map, int column, int row, std::uint8_t element) {
    const long cell = static_cast<long>(row) * static_cast<long>(kMapWidth) + column;
    if (cell >= 0 && cell < static_cast<long>(map.cells.size())) {
        map.cells[static_cast<std::size_t>(cell)] = element;
        map.mask[static_cast<std::size_t>(cell)] = 0xFF;
    }
}

void PaintLine(PaintedCells& map, const CaveObject& object) {
    if (LineDrawsNothing(object.length)) {
        return;
    }
    const LineStep step = LineStepOf(object.direction);
    int column = object.x;
    int row = object.Row();
    for (unsigned i = 0; i < object.length; ++i) {
        if (i > 0 && step.rows == -2) {
            Paint(map, column, row + 1, object.element);  // the row stepped over
        }
        Paint(map, column, row, object.element);
        column += step.columns;
        row += step.rows;
    }
}

// The first and last of a rectangle's columns (or rows): a size of 0 puts the
// far corner one before the first, so the rectangle covers both.
void Span(int first, unsigned size, int& low, int& high) {
    const int far = first + static_cast<int>(size) - 1;
    low = std::min(first, far);
    high = std::max(first, far);
}

void PaintRectangle(PaintedCells& map, const CaveObject& object, bool filled) {
    int left = 0;
    int right = 0;
    int top = 0;
    int bottom = 0;
    Span(object.x, object.width, left, right);
    Span(object.Row(), object.height, top, bottom);
    for (int row = top; row <= bottom; ++row) {
        for (int column = left; column <= right; ++column) {
            const bool edge = row == top || row == bottom || column == left || column == right;
            if (edge) {
                Paint(map, column, row, object.element);
            } else if (filled) {
                Paint(map, column, row, object.fill);
            }
        }
    }
}

}  // namespace

cCaveMapBuilder::cCaveMapBuilder(const CaveDefinition& cave)
    : seeds(cave.seeds), fillOf(), painted(), paintedMask() {
    // A number takes the last element whose probability is above it, dirt
    // where none is.
    for (unsigned r = 0; r < 256; ++r) {
        std::uint8_t element = kDirtCode;
        for (unsigned k = 0; k < 4; ++k) {
            if (r < cave.fillProbabilities[k]) {
                element = cave.fillElements[k];
            }
        }
        fillOf[r] = element;
    }
    PaintedCells map{painted, paintedMask};
    for (unsigned column = 0; column < kMapWidth; ++column) {
        Paint(map, static_cast<int>(column), 0, kSteelWallCode);
        Paint(map, static_cast<int>(column), kMapHeight - 1, kSteelWallCode);
    }
    for (unsigned row = 0; row < kMapHeight; ++row) {
        Paint(map, 0, static_cast<int>(row), kSteelWallCode);
        Paint(map, kMapWidth - 1, static_cast<int>(row), kSteelWallCode);
    }
    for (const CaveObject& object : cave.objects) {
        switch (object.kind) {
            case ObjectKind::point:
                Paint(map, object.x, object.Row(), object.element);
                break;
            case ObjectKind::line:
                PaintLine(map, object);
                break;
            case ObjectKind::filledRectangle:
                PaintRectangle(map, object, true);
                break;
            case ObjectKind::rectangle:
                PaintRectangle(map, object, false);
                break;
        }
    }
}

void cCaveMapBuilder::LayPainted(CaveMap& map) const {
    // Rows 0 and 21 hold no fill: cleared here, and covered whole by the
    // border's painted cells below.
    for (unsigned cell = 0; cell < kMapWidth; ++cell) {
        map[cell] = 0;
        map[(kMapHeight - 1) * kMapWidth + cell] = 0;
    }
    // Eight cells a step (880 is 110 steps), in words copied in and out so
    // that no build depends on the compiler making the loop wide.
    static_assert(sizeof(CaveMap) % sizeof(std::uint64_t) == 0, "whole words");
    for (std::size_t at = 0; at < map.size(); at += sizeof(std::uint64_t)) {
        std::uint64_t fill = 0;
        std::uint64_t cells = 0;
        std::uint64_t mask = 0;
        std::memcpy(&fill, map.data() + at, sizeof fill);
        std::memcpy(&cells, painted.data() + at, sizeof cells);
        std::memcpy(&mask, paintedMask.data() + at, sizeof mask);
        fill = (fill & ~mask) | (cells & mask);
        std::memcpy(map.data() + at, &fill, sizeof fill);
    }
}

CaveMap cCaveMapBuilder::Build(unsigned level) const {
    CaveMap map;
    // Rows 1 to 20 take one random number a cell, row after row, as the
    // game fills them.
    const SecondByteStep* second = kRandomTables.second;
    const std::uint8_t* first = kRandomTables.first;
    unsigned s1 = 0;
    unsigned s2 = seeds[(level - 1) % kLevelCount];
    for (unsigned cell = kMapWidth; cell < (kMapHeight - 1) * kMapWidth; ++cell) {
        const SecondByteStep& step = second[s2];
        s1 = static_cast<std::uint8_t>(first[step.carryRow + s1] + step.half);
        s2 = step.next;
        map[cell] = fillOf[s1];
    }
    LayPainted(map);
    return map;
}

std::array<CaveMap, kLevelCount> cCaveMapBuilder::BuildLevels() const {
    std::array<CaveMap, kLevelCount> maps;
    const SecondByteStep* second = kRandomTables.second;
    const std::uint8_t* first = kRandomTables.first;
    std::array<unsigned, kLevelCount> s1{};
    std::array<unsigned, kLevelCount> s2{};
    for (unsigned level = 0; level < kLevelCount; ++level) {
        s2[level] = seeds[level];
    }
    for (unsigned cell = kMapWidth; cell < (kMapHeight - 1) * kMapWidth; ++cell) {
        for (unsigned level = 0; level < kLevelCount; ++level) {
            const SecondByteStep& step = second[s2[level]];
            s1[level] = static_cast<std::uint8_t>(first[step.carryRow + s1[level]] + step.half);
            s2[level] = step.next;
            maps[level][cell] = fillOf[s1[level]];
        }
    }
    for (CaveMap& map : maps) {
        LayPainted(map);
    }
    return maps;
}

CaveMap BuildCaveMap(const CaveDefinition& cave, unsigned level) {
    return cCaveMapBuilder(cave).Build(level);
}
