/*
 * Turns a cave definition into a full cell map in three passes over one array: BuildCaveMap fills
 * it from a cCaveRandom, lays the border over that, then hands the objects in stored order to the
 * painters. The painters count columns and rows as plain ints that may leave the map, and Paint
 * does the wrapping and dropping. Each pass overwrites the one before, so their order decides the
 * result.
 */
#include "CaveMap.h"

#include <algorithm>

// c1 goes back into s2's own sum, while c2 and c3 carry into s1's, so masks and carries must keep
// this order or the later numbers change. Seed 0 returns 0, then 9, then 220.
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

// Paints one cell where the game's linear buffer puts it: the column runs on
// into the next row (or back into the row above), and a cell outside the 22
// rows is dropped.
void Paint(CaveMap& map, int column, int row, std::uint8_t element) {
    const long cell = static_cast<long>(row) * static_cast<long>(kMapWidth) + column;
    if (cell >= 0 && cell < static_cast<long>(map.size())) {
        map[static_cast<std::size_t>(cell)] = element;
    }
}

void PaintLine(CaveMap& map, const CaveObject& object) {
    if (LineDrawsNothing(object.length)) {
        return;
    }
    const LineStep step = LineStepOf(object.direction);
    int column = object.x;
    int row = object.Row();
    for (unsigned i = 0; i < object.length; ++i) {
        // The first cell has no step behind it and is exempt: direction 8 with length 3 from row
        // 10 paints rows 10, 9, 8, 7 and 6.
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

void PaintRectangle(CaveMap& map, const CaveObject& object, bool filled) {
    int left = 0;
    int right = 0;
    int top = 0;
    int bottom = 0;
    Span(object.x, object.width, left, right);
    Span(object.Row(), object.height, top, bottom);
    for (int row = top; row <= bottom; ++row) {
        for (int column = left; column <= right; ++column) {
            // A rectangle one or two cells wide or high is all edge, so its fill never shows.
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

CaveMap BuildCaveMap(const CaveDefinition& cave, unsigned level) {
    CaveMap map{};
    cCaveRandom random(cave.seeds[(level - 1) % kLevelCount]);
    for (unsigned row = 1; row + 1 < kMapHeight; ++row) {
        for (unsigned column = 0; column < kMapWidth; ++column) {
            // Columns 0 and 39 use up a number too, though the border covers them; skipping them
            // would shift the numbers of later cells.
            const std::uint8_t r = random.Next();
            std::uint8_t element = kDirtCode;
            // The last match wins: with probabilities 60, 50, 9 and 0, a number of 20 passes the
            // first two tests and takes the second element. A probability of 0 never matches.
            for (unsigned k = 0; k < 4; ++k) {
                if (r < cave.fillProbabilities[k]) {
                    element = cave.fillElements[k];
                }
            }
            map[row * kMapWidth + column] = element;
        }
    }
    for (unsigned column = 0; column < kMapWidth; ++column) {
        map[column] = kSteelWallCode;
        map[(kMapHeight - 1) * kMapWidth + column] = kSteelWallCode;
    }
    for (unsigned row = 0; row < kMapHeight; ++row) {
        map[row * kMapWidth] = kSteelWallCode;
        map[row * kMapWidth + kMapWidth - 1] = kSteelWallCode;
    }
    // Objects follow the border, so they can replace its steel, and a later object covers an
    // earlier one.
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
    return map;
}
