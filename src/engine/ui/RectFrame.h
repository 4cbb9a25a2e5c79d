#pragma once
// Where a UI element sits on screen: its own rectangle in local units (relative to its pivot) and the
// affine map from those units to screen pixels (bottom-left origin). Built top-down from a canvas, or
// upwards from any element with UiRect::frameOf.
#include <glm/mat3x3.hpp>
#include <glm/vec2.hpp>
#include <glm/vec4.hpp>

#include <array>

namespace engine::ui {

struct RectFrame {
    glm::mat3 toScreen{1.0f};
    glm::vec2 min{0.0f};   // bottom-left corner of the rectangle, local units
    glm::vec2 size{0.0f};  // width and height, local units

    glm::vec2 max() const { return min + size; }
    glm::vec2 screenPoint(glm::vec2 local) const {
        const glm::vec3 p = toScreen * glm::vec3(local, 1.0f);
        return {p.x, p.y};
    }
    // Bottom-left, bottom-right, top-right, top-left.
    std::array<glm::vec2, 4> screenCorners() const {
        return {screenPoint(min), screenPoint({min.x + size.x, min.y}), screenPoint(max()),
                screenPoint({min.x, min.y + size.y})};
    }
    // Axis-aligned screen bounds: x0, y0, x1, y1.
    glm::vec4 screenBounds() const;
    // False when the element is collapsed (a zero x or y scale): nothing can be under a point then.
    bool invertible() const;
    glm::vec2 localPoint(glm::vec2 screen) const;
    bool containsScreenPoint(glm::vec2 screen) const;
};

}  // namespace engine::ui
