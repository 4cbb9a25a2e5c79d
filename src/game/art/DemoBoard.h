#pragma once
// A small showcase board built from the game's models: floor tiles with their borders and corners,
// pieces of every block shape with their cups, doors with their arrows, a backdrop, a light and a
// sparkle now and then. The app shows it until the game's own scenes are registered, and the
// desktop tests render it to check what the models look like on screen.
#include <glm/vec3.hpp>

#include <vector>

#include "engine/core/World.h"

namespace engine {
class Camera;
class Object;
}  // namespace engine

namespace Quillory {

class DemoBoard {
  public:
    static constexpr const char* sceneName = "Demo";

    struct Shown {
        engine::Object* object;
        int color;               // puzzle colour number
        glm::vec3 visiblePoint;  // a world point where the object's own colour shows
        bool covered = false;    // under a state picture (ice) that tints it
    };
    struct Built {
        engine::Camera* camera = nullptr;
        std::vector<Shown> blocks;
        std::vector<Shown> doors;
    };

    static Built build(engine::World& world);
};

}  // namespace Quillory
