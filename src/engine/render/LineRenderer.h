#pragma once
// A polyline drawn as a flat ribbon `width` world units wide that turns to face the camera (paths,
// outlines, the level map's trails). Points are in the object's local space unless useWorldSpace.
#include <glm/vec3.hpp>
#include <glm/vec4.hpp>

#include <vector>

#include "engine/core/Component.h"
#include "engine/render/Material.h"

namespace engine {

class LineRenderer : public Component {
  public:
    std::vector<glm::vec3> points;
    float width = 0.05f;
    glm::vec4 color{1.0f};
    bool loop = false;
    bool useWorldSpace = false;
    BlendMode blend = BlendMode::Transparent;
};

}  // namespace engine
