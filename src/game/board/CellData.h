#pragma once
// The run-time record of one board cell, enabled or not. The board manager owns every CellData of
// the current board and recreates them on each build; a cell refers to its tile and piece without
// owning them (both belong to the pools), and reads them as absent once they are destroyed.
#include "engine/core/Ref.h"
#include "game/board/CellCoord.h"

namespace Quillory {

class PieceController;
class TileController;

class CellData {
  public:
    explicit CellData(CellCoord pos) : position(pos) {}
    CellData(std::int32_t x, std::int32_t y) : position(x, y) {}

    CellCoord position;
    engine::Ref<TileController> tileController;
    engine::Ref<PieceController> occupyingPiece;

    bool HasTile() const;
    bool IsOccupied() const;
    void Occupy(PieceController* piece);
    void Free() { occupyingPiece.reset(); }
};

}  // namespace Quillory
