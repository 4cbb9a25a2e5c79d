#pragma once
// A visible UI element: a colour, whether it catches pointer presses (raycastTarget) and the tint a
// button or another selectable lays over it. Its drawn colour is color x tint, then the opacity of
// the groups above it. A graphic catches presses anywhere inside its rectangle, also when it is
// fully transparent (an invisible blocker is a graphic with alpha 0).
#include <glm/vec4.hpp>

#include "engine/core/Component.h"
#include "engine/core/Resources.h"
#include "engine/ui/DrawContext.h"

namespace engine::ui {

class Graphic : public Component, public Emitter {
  public:
    glm::vec4 color{1.0f};
    bool raycastTarget = true;
    glm::vec4 tint{1.0f};

    glm::vec4 drawColor() const { return color * tint; }

  protected:
    // Reads "color" and "raycastTarget".
    bool loadGraphicProperties(const Json& props, std::string& error);
};

}  // namespace engine::ui
