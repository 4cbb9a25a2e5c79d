#pragma once
// Stacks the active children of its element from the top down: each child is anchored at the top
// left, takes the element's width less the padding (when controlChildWidth) and its preferred height
// (when controlChildHeight), with `spacing` between children. With fitContent the element's own
// height becomes the stack's height, so content with a top pivot grows downwards as children are
// added. Arranged at the end of every frame (UiSystem), or at once with arrange().
#include <glm/vec4.hpp>

#include "engine/core/Component.h"
#include "engine/core/Resources.h"

namespace engine::ui {

class VerticalLayout : public Component {
  public:
    glm::vec4 padding{0.0f};  // left, right, top, bottom
    float spacing = 0.0f;
    bool controlChildWidth = true;
    bool controlChildHeight = true;
    bool fitContent = false;

    // The stack's height for a given width of the element.
    float preferredHeight(float width) const;
    // Widths first (they decide how texts wrap), then heights and places.
    void arrangeWidths();
    void arrangeHeights();
    void arrange();

    bool loadProperties(const Json& props, std::string& error) override;
};

}  // namespace engine::ui
