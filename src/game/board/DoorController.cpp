#include "game/board/DoorController.h"

#include "engine/core/Object.h"
#include "game/board/BoardColors.h"

namespace Quillory {

float DoorController::GetRotationForSide(DoorSide side) {
    switch (side) {
        case DoorSide::Top:
            return 0.0f;
        case DoorSide::Bottom:
            return 180.0f;
        case DoorSide::Left:
            return 270.0f;
        case DoorSide::Right:
            return 90.0f;
    }
    return 0.0f;
}

void DoorController::OnInit(const DoorData& doorData, const glm::vec3& worldPos, DoorSide side) {
    doorColor = doorData.color;
    object().setPosition(worldPos);
    object().setEulerAngles({0.0f, GetRotationForSide(side), 0.0f});
    gridPosition = doorData.position;
    renderColor = BoardColors::GetColor(doorColor);
}

void DoorController::OnDespawn() {
    object().setActive(false);
}

}  // namespace Quillory
