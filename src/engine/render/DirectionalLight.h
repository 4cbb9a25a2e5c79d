#pragma once
// The scene's sun: light travelling along its object's forward axis, plus a flat ambient term.
// The first active light in the world lights the scene; without one the renderer uses a soft
// default from above and behind the camera.
#include <glm/vec3.hpp>

#include "engine/core/Component.h"

namespace engine {

class DirectionalLight : public Component {
  public:
    glm::vec3 color{1.0f, 0.98f, 0.94f};
    float intensity = 0.75f;
    glm::vec3 ambient{0.45f, 0.47f, 0.52f};
};

}  // namespace engine
