#include "game/board/BlockShapeRule.h"

#include <algorithm>

namespace Quillory {

namespace {

struct Neighbours {
    bool up, down, left, right;
    int Count() const { return int(up) + int(down) + int(left) + int(right); }
    bool Straight() const { return (up && down) || (left && right); }
};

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
    return 0.0f;
}

}  // namespace Quillory
