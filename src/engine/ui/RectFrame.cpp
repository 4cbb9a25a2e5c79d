/*
 * Measures the rectangle in screen space and tests screen points against it by mapping them back
 * into local units.
 */
#include "engine/ui/RectFrame.h"

#include <glm/glm.hpp>

#include <algorithm>
#include <cmath>

namespace engine::ui {

glm::vec4 RectFrame::screenBounds() const {
    const auto c = screenCorners();
    glm::vec4 b{c[0].x, c[0].y, c[0].x, c[0].y};
    for (const glm::vec2& p : c) {
        b.x = std::min(b.x, p.x);
        b.y = std::min(b.y, p.y);
        b.z = std::max(b.z, p.x);
        b.w = std::max(b.w, p.y);
    }
    return b;
}

bool RectFrame::invertible() const {
    // The translation plays no part in whether the map can be undone, so the 2x2 determinant is
    // enough; NaN and infinity fail too.
    const float det = toScreen[0][0] * toScreen[1][1] - toScreen[1][0] * toScreen[0][1];
    return std::isfinite(det) && std::abs(det) > 1e-12f;
}

glm::vec2 RectFrame::localPoint(glm::vec2 screen) const {
    const glm::vec3 p = glm::inverse(toScreen) * glm::vec3(screen, 1.0f);
    return {p.x, p.y};
}

bool RectFrame::containsScreenPoint(glm::vec2 screen) const {
    // Checked first, because localPoint inverts the matrix without a check of its own.
    if (!invertible() || size.x <= 0.0f || size.y <= 0.0f)
        return false;
    const glm::vec2 p = localPoint(screen);
    return p.x >= min.x && p.y >= min.y && p.x <= min.x + size.x && p.y <= min.y + size.y;
}

}  // namespace engine::ui
