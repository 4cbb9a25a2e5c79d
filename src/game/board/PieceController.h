#pragma once
// One movable piece on the board: a group of cells of one colour. Taken from the piece pool and
// built by the board manager (or by a split); put away by OnDespawn or at the end of its exit.
//
// This holds what the board relies on: the record, the current cells, the pivot and the lift at
// pick-up. Block views, dragging, the follow and the animations grow here with the piece's own work.
#include <vector>

#include <glm/vec3.hpp>

#include "engine/core/Component.h"
#include "game/board/BlockData.h"
#include "game/board/CellCoord.h"

namespace Quillory {

class GridManager;

class PieceController : public engine::Component {
  public:
    float liftHeight = 0.25f;      // how far a held piece floats above its resting height
    float dragSensitivity = 0.3f;  // pointer travel, in cells, that makes one step
    float lerpSpeed = 10.0f;       // follow rate, 1/s

    // Copies the record, takes its cells as the current cells and places the piece at the mean of
    // their centres (its resting height).
    void OnInit(const ::Quillory::BlockData& data, GridManager* manager);
    // Starts a drag at the pointer's hit point: the piece rises in place. The board has already
    // freed its cells.
    void OnTouch(const glm::vec3& worldPos);
    // Puts the piece away: clears its cells and deactivates it. Its board cells are not freed here;
    // the caller frees them first.
    void OnDespawn();

    const ::Quillory::BlockData& BlockData() const { return blockData; }
    // The cells the piece stands on now, in the order of the record's positions.
    const std::vector<CellCoord>& CurrentGridPositions() const { return currentGridPositions; }
    GridManager* Grid() const { return gridManager; }
    // True when one of the piece's cells is Locked.
    bool IsLocked() const;

    glm::vec3 visualPivot{0.0f};
    glm::vec3 lastDragWorldPos{0.0f};
    float accumulatedX = 0.0f;
    float accumulatedZ = 0.0f;
    float gridY = 0.0f;
    bool isDisable = false;

  protected:
    ::Quillory::BlockData blockData;
    GridManager* gridManager = nullptr;
    std::vector<CellCoord> currentGridPositions;

    // The mean of the world centres of the cells.
    glm::vec3 MeanCentre(const std::vector<CellCoord>& cells) const;
};

}  // namespace Quillory
