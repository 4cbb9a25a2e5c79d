/*
 * Answers questions about the cells of one piece and keeps the sparse list of their states. The
 * lookups are linear scans that stop at the first match, so when a cell has several entries the
 * getters and setters all work on the same one. Nothing here ties cellStates to positions: a state
 * can be stored for a cell the piece does not have.
 */
#include "game/board/BlockData.h"

#include <algorithm>

namespace Quillory {

bool BlockData::ContainsPosition(CellCoord pos) const {
    return std::find(positions.begin(), positions.end(), pos) != positions.end();
}

bool BlockData::IsAdjacentToAny(CellCoord pos) const {
    return std::any_of(positions.begin(), positions.end(), [pos](CellCoord p) {
        // For pos (2, 3), a cell at (2, 4) gives dx 0 and dy 1 and counts; (3, 4) gives 1 and 1
        // and does not. A cell at pos itself gives 0 and 0 and does not count either.
        const int dx = p.x - pos.x;
        const int dy = p.y - pos.y;
        return (dx == 0 && (dy == 1 || dy == -1)) || (dy == 0 && (dx == 1 || dx == -1));
    });
}

BlockCellState* BlockData::FindCellState(CellCoord pos) {
    auto it = std::find_if(cellStates.begin(), cellStates.end(),
                           [pos](const auto& s) { return s.position == pos; });
    // Points into the vector, so the result must not be kept across an append to or an erase from
    // cellStates.
    return it == cellStates.end() ? nullptr : &*it;
}

const BlockCellState* BlockData::FindCellState(CellCoord pos) const {
    // The non-const overload only searches, so the cast changes nothing, and the result goes out
    // as const again.
    return const_cast<BlockData*>(this)->FindCellState(pos);
}

BlockState BlockData::GetCellState(CellCoord pos) const {
    const BlockCellState* s = FindCellState(pos);
    return s ? s->state : BlockState::None;
}

void BlockData::SetCellState(CellCoord pos, BlockState state) {
    if (state == BlockState::None) {
        auto it = std::find_if(cellStates.begin(), cellStates.end(),
                               [pos](const auto& s) { return s.position == pos; });
        if (it != cellStates.end())
            cellStates.erase(it);
        return;
    }
    if (BlockCellState* s = FindCellState(pos)) {
        // The old state decides the time, so it is tested before the assignment below; assigned
        // first, a switch to Decay would look like Decay to Decay and keep its old time.
        if (state != BlockState::Decay)
            s->decayTime = 0.0f;
        else if (s->state != BlockState::Decay)
            s->decayTime = 5.0f;
        s->state = state;
        return;
    }
    cellStates.emplace_back(pos, state);
}

void BlockData::RemoveCellState(CellCoord pos) {
    std::erase_if(cellStates, [pos](const auto& s) { return s.position == pos; });
}

float BlockData::GetCellDecayTime(CellCoord pos) const {
    const BlockCellState* s = FindCellState(pos);
    return s ? s->decayTime : 5.0f;
}

void BlockData::SetCellDecayTime(CellCoord pos, float time) {
    if (BlockCellState* s = FindCellState(pos))
        s->decayTime = std::max(time, 1.0f);
}

}  // namespace Quillory
