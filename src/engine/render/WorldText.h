#pragma once
// A line of text in the world (a countdown over a block, a level number on the map), drawn with the
// built-in font as blended glyph quads, centred on the object. `size` is the height of the font's
// em in world units (scaled by the object). Like a sprite it lies in the object's local x-y plane,
// or faces the camera with billboard.
#include <glm/vec4.hpp>

#include <string>

#include "engine/core/Component.h"

namespace engine {

class WorldText : public Component {
  public:
    std::string text;  // UTF-8
    float size = 0.5f;
    glm::vec4 color{1.0f};
    bool bold = true;
    bool billboard = false;
    int sortingOrder = 0;
};

}  // namespace engine
