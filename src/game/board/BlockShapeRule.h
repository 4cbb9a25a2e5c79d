#pragma once
// Which block model a cell of a piece gets and how far it is turned about the vertical axis, from
// the cell's neighbours up, down, left and right that belong to the same piece.
#include <vector>

#include "game/board/BlockShape.h"
#include "game/board/CellCoord.h"

namespace Quillory {

class BlockShapeRule {
  public:
    static BlockShape Shape(const std::vector<CellCoord>& cells, CellCoord p);
    // Degrees; a positive angle turns grid up (world +z) towards grid right (world +x).
    static float Rotation(const std::vector<CellCoord>& cells, CellCoord p);
};

}  // namespace Quillory
