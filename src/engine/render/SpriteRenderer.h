#pragma once
// A picture in the world (lock and ice marks, flames frames, arrows, countdown digits): a quad of
// `size` world units centred on the object. Without billboard it lies in the object's local x-y
// plane (turn the object to lay it on the board); with billboard it always faces the camera.
// Sprites are blended and drawn after the opaque scene, farthest first, then by sortingOrder.
#include <glm/vec2.hpp>
#include <glm/vec4.hpp>

#include <memory>

#include "engine/core/Component.h"
#include "engine/render/Material.h"
#include "engine/render/Overlay.h"

namespace engine {

class SpriteRenderer : public Component {
  public:
    std::shared_ptr<const Image> sprite;  // absent: a plain coloured quad
    glm::vec4 color{1.0f};
    glm::vec2 size{1.0f, 1.0f};
    glm::vec2 pivot{0.5f, 0.5f};  // the object's point on the quad, 0..1 from the bottom left
    bool billboard = false;
    bool flipX = false;
    BlendMode blend = BlendMode::Transparent;
    int sortingOrder = 0;
};

}  // namespace engine
