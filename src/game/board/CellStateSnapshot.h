#pragma once
// The state of one block at the moment its piece is cut in two, carried over to the new pieces.
#include "game/board/BlockState.h"
#include "game/board/CellCoord.h"

namespace Quillory {

struct CellStateSnapshot {
    CellCoord position;
    BlockState state = BlockState::None;
    float remainingDecayTime = 0.0f;

    CellStateSnapshot() = default;
    CellStateSnapshot(CellCoord pos, BlockState s, float decay)
        : position(pos), state(s), remainingDecayTime(decay) {}
};

}  // namespace Quillory
