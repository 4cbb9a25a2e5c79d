/*
 * Derives a cell's model, its turn and its joined sides from one neighbour test, so the three
 * answers agree as long as they are given the same cells. LocalJoins builds on Rotation; a change
 * to the angles there changes its bits too.
 */
#include "game/board/BlockShapeRule.h"

#include <algorithm>

namespace Quillory {

namespace {

struct Neighbours {
    bool up, down, left, right;
    int Count() const { return int(up) + int(down) + int(left) + int(right); }
    // Also true for three or four neighbours, so the callers look at Count() first.
    bool Straight() const { return (up && down) || (left && right); }
};

// Looks only at the four cells around p; p itself need not be in the list.
Neighbours Around(const std::vector<CellCoord>& cells, CellCoord p) {
    auto has = [&](std::int32_t dx, std::int32_t dy) {
        return std::find(cells.begin(), cells.end(), CellCoord{p.x + dx, p.y + dy}) != cells.end();
    };
    return {has(0, 1), has(0, -1), has(-1, 0), has(1, 0)};
}

}  // namespace

BlockShape BlockShapeRule::Shape(const std::vector<CellCoord>& cells, CellCoord p) {
    const Neighbours n = Around(cells, p);
    switch (n.Count()) {
        case 0:
            return BlockShape::Single;
        case 1:
            return BlockShape::Cap;
        case 2:
            return n.Straight() ? BlockShape::Cross : BlockShape::Corner;
        default:
            return BlockShape::Cross;
    }
}

float BlockShapeRule::Rotation(const std::vector<CellCoord>& cells, CellCoord p) {
    const Neighbours n = Around(cells, p);
    if (n.Count() == 1) {
        if (n.up)
            return 0.0f;
        if (n.right)
            return 90.0f;
        if (n.down)
            return 180.0f;
        return 270.0f;
    }
    if (n.Count() == 2 && !n.Straight()) {
        if (n.up && n.right)
            return 0.0f;
        if (n.down && n.right)
            return 90.0f;
        if (n.down && n.left)
            return 180.0f;
        return 270.0f;  // up and left
    }
    // Crosses and single blocks are not turned, so a straight run keeps its direction in
    // LocalJoins: 5 for up and down, 10 for left and right.
    return 0.0f;
}

int BlockShapeRule::LocalJoins(const std::vector<CellCoord>& cells, CellCoord p) {
    const Neighbours n = Around(cells, p);
    // Clockwise from grid up, as a turn of 90 degrees moves local +z to grid right.
    const bool world[4] = {n.up, n.right, n.down, n.left};
    // Example: neighbours right and down give 90 degrees, so quarter is 1. Local side 0 reads
    // world[1] (right) and side 1 reads world[2] (down), which makes 1 + 2 = 3. Corners of any
    // turn come out as 3 and caps as 1.
    const int quarter = (static_cast<int>(Rotation(cells, p)) / 90) % 4;
    int joins = 0;
    for (int i = 0; i < 4; ++i)
        if (world[(i + quarter) % 4])
            joins |= 1 << i;
    return joins;
}

}  // namespace Quillory
