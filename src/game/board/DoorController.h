#pragma once
// One exit door on the board's border, standing at the centre of its cell and turned towards its
// side. Taken from the door pool by the board build and kept for the whole level.
//
// This holds what the board relies on: colour, cell, placement and turn. The cup paths and the arrow
// animation grow here with the door exits.
#include <glm/vec3.hpp>
#include <glm/vec4.hpp>

#include "engine/core/Component.h"
#include "game/board/CellCoord.h"
#include "game/board/DoorData.h"
#include "game/board/DoorSide.h"
#include "game/board/PuzzleColor.h"

namespace Quillory {

class DoorController : public engine::Component {
  public:
    // Places the door at worldPos, turns it towards side (Top 0, Bottom 180, Left 270, Right 90
    // degrees about the vertical axis) and takes its colour and cell from the record.
    void OnInit(const DoorData& doorData, const glm::vec3& worldPos, DoorSide side);
    void OnDespawn();

    CellCoord GridPosition() const { return gridPosition; }
    PuzzleColor DoorColor() const { return doorColor; }
    // The colour table entry the door model is drawn in.
    const glm::vec4& RenderColor() const { return renderColor; }

  private:
    static float GetRotationForSide(DoorSide side);

    CellCoord gridPosition;
    PuzzleColor doorColor = PuzzleColor::None;
    glm::vec4 renderColor{1.0f};
};

}  // namespace Quillory
