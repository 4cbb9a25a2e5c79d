#pragma once
// One piece of a level: its id, colour, cells (in authored order, which every copy and shift keeps)
// and the sparse states of those cells.
#include <cstdint>
#include <vector>

#include "game/board/BlockCellState.h"
#include "game/board/CellCoord.h"
#include "game/board/PuzzleColor.h"

namespace Quillory {

class BlockData {
  public:
    BlockData() = default;
    BlockData(std::int32_t id, PuzzleColor c) : blockID(id), color(c) {}

    std::int32_t blockID = 0;
    PuzzleColor color = PuzzleColor::Red;
    std::vector<CellCoord> positions;
    std::vector<BlockCellState> cellStates;

    bool ContainsPosition(CellCoord pos) const;
    // One step left, right, up or down of a cell of the piece; diagonals do not count.
    bool IsAdjacentToAny(CellCoord pos) const;
    bool IsValid() const { return !positions.empty(); }
    std::int32_t Size() const { return static_cast<std::int32_t>(positions.size()); }

    // The state of the first entry at pos; None without one.
    BlockState GetCellState(CellCoord pos) const;
    // None removes the first entry at pos. Another state updates the entry (decay time 0 for a
    // non-Decay state, 5 on a switch to Decay, unchanged Decay to Decay) or appends one (30 for
    // Decay, else 0).
    void SetCellState(CellCoord pos, BlockState state);
    // Removes every entry at pos.
    void RemoveCellState(CellCoord pos);
    // The decay time of the first entry at pos; 5 without one.
    float GetCellDecayTime(CellCoord pos) const;
    // Stores max(time, 1) in an existing entry; without one nothing changes.
    void SetCellDecayTime(CellCoord pos, float time);

  private:
    BlockCellState* FindCellState(CellCoord pos);
    const BlockCellState* FindCellState(CellCoord pos) const;
};

}  // namespace Quillory
