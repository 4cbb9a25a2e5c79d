/*
 * Turns quads in an element's local space into screen-space overlay quads. The public overloads
 * funnel into push, which applies the inherited opacity, maps the corners through the frame, drops
 * what cannot be seen and appends the rest to out in call order.
 */
#include "engine/ui/DrawContext.h"

#include <algorithm>

namespace engine::ui {

void DrawContext::quad(glm::vec2 min, glm::vec2 max, glm::vec4 color, std::shared_ptr<const Image> texture,
                       glm::vec2 uvMin, glm::vec2 uvMax) const {
    const glm::vec2 corners[4] = {min, {max.x, min.y}, max, {min.x, max.y}};
    quad(corners, color, std::move(texture), uvMin, uvMax);
}

void DrawContext::shadedQuad(glm::vec2 min, glm::vec2 max, glm::vec4 bottom, glm::vec4 top,
                             std::shared_ptr<const Image> texture, glm::vec2 uvMin, glm::vec2 uvMax) const {
    const glm::vec2 corners[4] = {min, {max.x, min.y}, max, {min.x, max.y}};
    push(corners, bottom, &top, std::move(texture), uvMin, uvMax);
}

void DrawContext::quad(const glm::vec2 (&corners)[4], glm::vec4 color, std::shared_ptr<const Image> texture,
                       glm::vec2 uvMin, glm::vec2 uvMax) const {
    push(corners, color, nullptr, std::move(texture), uvMin, uvMax);
}

void DrawContext::push(const glm::vec2 (&corners)[4], glm::vec4 color, const glm::vec4* top,
                       std::shared_ptr<const Image> texture, glm::vec2 uvMin, glm::vec2 uvMax) const {
    // Both ends of a gradient take the group opacity; the quad is dropped only when neither end is
    // visible.
    color.w *= alpha;
    const float topAlpha = top ? top->w * alpha : 0.0f;
    if ((color.w <= 0.0f && topAlpha <= 0.0f) || !out)
        return;
    OverlayQuad q;
    // Starts inside out, so the first corner sets all four bounds.
    glm::vec4 b{1e30f, 1e30f, -1e30f, -1e30f};
    for (int i = 0; i < 4; ++i) {
        q.corners[i] = frame.screenPoint(corners[i]);
        b = {std::min(b.x, q.corners[i].x), std::min(b.y, q.corners[i].y), std::max(b.z, q.corners[i].x),
             std::max(b.w, q.corners[i].y)};
    }
    if (b.z - b.x <= 0.0f || b.w - b.y <= 0.0f)
        return;  // collapsed: nothing to see
    // Merely touching the clip edge counts as outside. A partly covered quad keeps its full
    // corners and carries the clip rectangle along.
    if (clipped && (b.z <= clip.x || b.x >= clip.z || b.w <= clip.y || b.y >= clip.w))
        return;
    // Corner 0 is the bottom-left, and v grows downwards in the image, so the lower corners take
    // uvMax.y.
    q.uv[0] = {uvMin.x, uvMax.y};
    q.uv[1] = {uvMax.x, uvMax.y};
    q.uv[2] = {uvMax.x, uvMin.y};
    q.uv[3] = {uvMin.x, uvMin.y};
    q.color = color;
    if (top) {
        q.shaded = true;
        q.topColor = {top->x, top->y, top->z, topAlpha};
    }
    q.texture = std::move(texture);
    q.clipped = clipped;
    q.clipRect = clip;
    out->push_back(std::move(q));
}

}  // namespace engine::ui
