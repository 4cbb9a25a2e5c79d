/*
 * Reads and sets a cell's links here, where the controller types are complete; Occupy replaces an
 * earlier piece without asking.
 */
#include "game/board/CellData.h"

#include "game/board/PieceController.h"
#include "game/board/TileController.h"

namespace Quillory {

bool CellData::HasTile() const {
    return static_cast<bool>(tileController);
}

bool CellData::IsOccupied() const {
    return static_cast<bool>(occupyingPiece);
}

void CellData::Occupy(PieceController* piece) {
    occupyingPiece = piece;
}

}  // namespace Quillory
