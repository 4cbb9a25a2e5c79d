#pragma once
// A level's board on its own, for looking at it (the app's --level and screenshots, the desktop
// render tests): the level record loaded by number, its board built by the board manager from the
// pooled templates and coloured from the default colour table, the level's two background colours
// as the backdrop, a light, and a camera that frames the whole board in a portrait screen. No play
// controller logic runs beyond the colour table; nothing moves.
#include "engine/core/World.h"

namespace engine {
class Camera;
}

namespace Quillory {

class GridManager;

class LevelPreview {
  public:
    struct Built {
        engine::Camera* camera = nullptr;
        GridManager* grid = nullptr;
    };
    // Absent parts (camera null) when the level record is missing or has no grid.
    static Built build(engine::World& world, int levelNumber);
};

}  // namespace Quillory
