#include "game/board/PieceController.h"

#include <algorithm>

#include "engine/core/Object.h"
#include "game/board/GridManager.h"

namespace Quillory {

glm::vec3 PieceController::MeanCentre(const std::vector<CellCoord>& cells) const {
    if (cells.empty() || !gridManager)
        return object().position();
    glm::vec3 sum{0.0f};
    for (CellCoord c : cells)
        sum += gridManager->GridToWorldPosition(c);
    return sum / static_cast<float>(cells.size());
}

void PieceController::OnInit(const ::Quillory::BlockData& data, GridManager* manager) {
    blockData = data;
    gridManager = manager;
    currentGridPositions = data.positions;
    isDisable = false;
    const glm::vec3 pivot = MeanCentre(currentGridPositions);
    gridY = pivot.y;
    visualPivot = pivot;
    object().setPosition(pivot);
}

void PieceController::OnTouch(const glm::vec3& worldPos) {
    lastDragWorldPos = worldPos;
    accumulatedX = 0.0f;
    accumulatedZ = 0.0f;
    const glm::vec3 p = object().position();
    visualPivot = {p.x, gridY + liftHeight, p.z};
}

void PieceController::OnDespawn() {
    currentGridPositions.clear();
    object().setActive(false);
}

bool PieceController::IsLocked() const {
    return std::any_of(currentGridPositions.begin(), currentGridPositions.end(),
                       [this](CellCoord c) { return blockData.GetCellState(c) == BlockState::Locked; });
}

}  // namespace Quillory
