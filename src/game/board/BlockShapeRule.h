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
    // The sides of the cell joined to a neighbour of the piece, seen from the block turned by
    // Rotation(): bits 1 local +z, 2 local +x, 4 local -z, 8 local -x (see BoardModels::joinedBlock).
    static int LocalJoins(const std::vector<CellCoord>& cells, CellCoord p);
};

}  // namespace Quillory
