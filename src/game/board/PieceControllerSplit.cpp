// The saw's split rule of PieceController; the rebuild itself is the board manager's ExecuteSplit.
#include <algorithm>

#include "game/board/BlockController.h"
#include "game/board/GridManager.h"
#include "game/board/PieceController.h"

namespace Quillory {

namespace {

// The largest s <= tapped, down to 0, with coordinates on both sides of the line s | s + 1.
template <class Coordinate>
std::int32_t ResolveSplit(const std::vector<CellCoord>& cells, std::int32_t tapped, Coordinate coordinate) {
    if (cells.empty() || tapped < 0)
        return -1;
    auto [low, high] = std::minmax_element(
        cells.begin(), cells.end(), [&](CellCoord a, CellCoord b) { return coordinate(a) < coordinate(b); });
    // A line s has cells on both sides exactly when min <= s < max.
    const std::int32_t s = std::min(tapped, coordinate(*high) - 1);
    return s >= coordinate(*low) && s >= 0 ? s : -1;
}

// The countdown a block's new piece continues from; 0 lets the new block's own countdown stand.
float RemainingDecay(const BlockController& block) {
    return block.BlockState() == BlockState::Decay ? block.DecayTimeLeft() : 0.0f;
}

}  // namespace

std::int32_t PieceController::ResolveSplitX(std::int32_t tappedX) const {
    return ResolveSplit(currentGridPositions, tappedX, [](CellCoord c) { return c.x; });
}

std::int32_t PieceController::ResolveSplitY(std::int32_t tappedY) const {
    return ResolveSplit(currentGridPositions, tappedY, [](CellCoord c) { return c.y; });
}

bool PieceController::CanSplit(CellCoord tappedPos) const {
    return ResolveSplitX(tappedPos.x) >= 0 || ResolveSplitY(tappedPos.y) >= 0;
}

void PieceController::SplitAt(CellCoord tappedPos) {
    std::vector<CellCoord> first;
    std::vector<CellCoord> second;
    if (const std::int32_t s = ResolveSplitX(tappedPos.x); s >= 0) {
        for (CellCoord c : currentGridPositions)
            (c.x <= s ? first : second).push_back(c);
    } else if (const std::int32_t t = ResolveSplitY(tappedPos.y); t >= 0) {
        for (CellCoord c : currentGridPositions)
            (c.y <= t ? first : second).push_back(c);
    } else {
        return;
    }

    std::vector<CellStateSnapshot> snapshots;
    snapshots.reserve(blockViews.size());
    for (const BlockController* block : blockViews)
        if (block)
            snapshots.emplace_back(block->GridPos(), block->BlockState(), RemainingDecay(*block));
    if (gridManager)
        gridManager->ExecuteSplit(this, first, second, snapshots);
}

}  // namespace Quillory
