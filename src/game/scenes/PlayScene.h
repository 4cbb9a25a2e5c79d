#pragma once
// The play scene ("Ingame") built by code: camera rig and main camera placed per board width, the
// level's background gradient, a light, the pools, the board manager, the effects manager, the
// confetti and the play controller, which begins the player's target level when the scene starts.
// Views are not made here: the view manager (long-lived) shows them when the controller asks. A
// level that cannot be played shows its message and goes back to the level map.
#include "engine/core/World.h"
#include "game/views/SceneNames.h"

namespace Quillory {

class IngameManager;

class PlayScene {
  public:
    static constexpr const char* sceneName = SceneNames::Ingame;
    static IngameManager* build(engine::World& world);
};

}  // namespace Quillory
