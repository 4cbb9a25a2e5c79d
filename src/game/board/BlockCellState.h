#pragma once
// The state of one cell of a piece, as authored. Cells without an entry are in state None.
#include "game/board/BlockState.h"
#include "game/board/CellCoord.h"

namespace Quillory {

struct BlockCellState {
    CellCoord position;
    BlockState state = BlockState::None;
    float decayTime = 5.0f;  // seconds of the decay countdown of a Decay cell

    BlockCellState() = default;
    BlockCellState(CellCoord pos, BlockState s)
        : position(pos), state(s), decayTime(s == BlockState::Decay ? 30.0f : 0.0f) {}
};

}  // namespace Quillory
