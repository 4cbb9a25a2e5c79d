/*
 * Computes small RGBA pictures by evaluating a shading function at each pixel centre. The shaders
 * describe shapes as signed distances, negative inside, and turn those into soft-edged coverage
 * with cover. Most layers are then stacked with over, so the order of the calls decides what hides
 * what; the ice plate mixes one colour and one alpha instead. The public functions keep what paint
 * returns in function-local statics, so the first call pays for the painting and later calls hand
 * out the same images.
 */
#include "game/art/StateSprites.h"

#include <glm/common.hpp>
#include <glm/geometric.hpp>
#include <glm/vec2.hpp>
#include <glm/vec3.hpp>
#include <glm/vec4.hpp>

#include <algorithm>
#include <cmath>
#include <functional>

namespace Quillory {

namespace {

using Shader = std::function<glm::vec4(glm::vec2)>;  // p in -1..1, y up; returns straight RGBA

std::shared_ptr<const engine::Image> paint(int size, const Shader& shader) {
    auto img = std::make_shared<engine::Image>();
    img->width = img->height = size;
    img->rgba.resize(static_cast<std::size_t>(size * size * 4));
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x) {
            // Row 0 is the top of the picture, so y is flipped while x is not, and the 0.5 samples
            // pixel centres. At size 64 the first pixel lands on (-0.984, 0.984).
            const glm::vec2 p((x + 0.5f) / size * 2.0f - 1.0f, 1.0f - (y + 0.5f) / size * 2.0f);
            // Clamping has to come before the conversion below, because turning an out-of-range
            // float into a byte is undefined. The added 0.5 rounds to the nearest step: 1.0
            // becomes 255.5 and is cut to 255.
            const glm::vec4 c = glm::clamp(shader(p), glm::vec4(0.0f), glm::vec4(1.0f));
            for (int k = 0; k < 4; ++k)
                img->rgba[static_cast<std::size_t>((y * size + x) * 4 + k)] =
                    static_cast<std::uint8_t>(c[k] * 255.0f + 0.5f);
        }
    return img;
}

// Signed distance to a rounded rectangle centred on the origin. The rounding lies within half, so
// r must not exceed its smaller side: at p = (half.x, 0) q.x equals r and the result is r - r = 0.
float box(glm::vec2 p, glm::vec2 half, float r) {
    const glm::vec2 q = glm::abs(p) - half + glm::vec2(r);
    return glm::length(glm::max(q, glm::vec2(0.0f))) + std::min(std::max(q.x, q.y), 0.0f) - r;
}

// Opacity falls from 1 to 0 over a band px wide centred on the edge: with 0.03, d = -0.015 gives
// 1, d = 0 gives 0.5 and d = 0.015 gives 0. Subtracting from d before the call grows the shape,
// which is how the outlines are made.
float cover(float d, float px = 0.03f) {
    return std::clamp(0.5f - d / px, 0.0f, 1.0f);
}

// Paints `c` over `under` with coverage a.
glm::vec4 over(glm::vec4 under, glm::vec3 c, float a) {
    // Colours are straight, not premultiplied, so the weighted sum is divided by the new alpha.
    // The test below avoids dividing by zero where both layers are transparent.
    const float outA = a + under.w * (1.0f - a);
    if (outA <= 0.0f)
        return glm::vec4(0.0f);
    const glm::vec3 rgb = (c * a + glm::vec3(under) * under.w * (1.0f - a)) / outA;
    return {rgb, outA};
}

glm::vec4 lockShader(glm::vec2 p) {
    glm::vec4 out(0.0f);
    // Shackle: a ring's upper half with straight legs.
    const glm::vec2 s = p - glm::vec2(0.0f, 0.18f);
    const float ring = std::abs(glm::length(glm::vec2(s.x, std::max(s.y, 0.0f))) - 0.34f) - 0.08f;
    const float legs = std::min(box(s - glm::vec2(-0.34f, -0.1f), {0.08f, 0.12f}, 0.0f),
                                box(s - glm::vec2(0.34f, -0.1f), {0.08f, 0.12f}, 0.0f));
    // Ring and legs share the centre lines x = +-0.34 and the half thickness 0.08, so they meet
    // without a step at s.y = 0. The body is painted later and covers the legs.
    const float shackle = s.y >= 0.0f ? ring : legs;
    out = over(out, {0.35f, 0.37f, 0.42f}, cover(shackle - 0.03f));  // outline
    out = over(out, {0.80f, 0.83f, 0.88f}, cover(shackle));
    // Body with a dark rim and a keyhole.
    const float body = box(p - glm::vec2(0.0f, -0.28f), {0.58f, 0.46f}, 0.14f);
    out = over(out, {0.55f, 0.36f, 0.08f}, cover(body - 0.04f));
    out = over(out, {0.99f, 0.78f, 0.22f}, cover(body));
    out = over(out, {1.0f, 0.90f, 0.55f},
               cover(box(p - glm::vec2(-0.2f, -0.05f), {0.22f, 0.06f}, 0.06f)) * 0.7f);
    const float hole = std::min(glm::length(p - glm::vec2(0.0f, -0.22f)) - 0.1f,
                                box(p - glm::vec2(0.0f, -0.4f), {0.045f, 0.14f}, 0.02f));
    out = over(out, {0.35f, 0.22f, 0.05f}, cover(hole));
    return out;
}

glm::vec4 iceShader(glm::vec2 p) {
    const float plate = box(p, {0.92f, 0.92f}, 0.22f);
    if (plate > 0.03f)
        return glm::vec4(0.0f);
    float a = cover(plate) * 0.55f;
    glm::vec3 c(0.78f, 0.92f, 1.0f);
    // Bright edge, diagonal glints and a few cracks.
    const float edge = std::abs(plate + 0.06f);
    c = glm::mix(c, glm::vec3(1.0f), cover(edge - 0.03f) * 0.8f);
    // Marks raise alpha with max instead of adding to it, so overlaps cannot build up: 0.85 on the
    // edge band, 0.8 on the glints and 0.75 on the cracks, against 0.55 for the bare plate.
    a = std::max(a, cover(edge - 0.03f) * 0.85f);
    const float glint1 = std::abs(p.x + p.y - 0.6f) - 0.05f, glint2 = std::abs(p.x + p.y - 0.35f) - 0.02f;
    const float g = std::max(cover(glint1), cover(glint2)) * (p.x > -0.2f && p.y > -0.2f ? 1.0f : 0.0f);
    c = glm::mix(c, glm::vec3(1.0f), g);
    a = std::max(a, g * 0.8f);
    const float crack = std::min(std::abs(p.y + 0.5f * p.x + 0.3f) + std::max(-p.x - 0.6f, p.x - 0.1f),
                                 std::abs(p.x - 0.8f * p.y - 0.35f) + std::max(-p.y - 0.7f, p.y + 0.1f));
    c = glm::mix(c, glm::vec3(0.55f, 0.78f, 0.95f), cover(crack - 0.015f) * 0.9f);
    a = std::max(a, cover(crack - 0.015f) * 0.75f);
    return {c, a};
}

glm::vec4 flameShader(glm::vec2 p, int frame) {
    // The frame's phase enters the sines below only as t and 2t, so frame 6 would equal frame 0
    // and the loop closes without a jump.
    const float t = static_cast<float>(frame) / StateSprites::flameFrameCount * 6.2831853f;
    // A teardrop whose tip sways and whose sides ripple from frame to frame.
    const float y = (p.y + 0.85f) / 1.7f;  // 0 at the bottom, 1 at the top
    if (y < 0.0f || y > 1.0f)
        return glm::vec4(0.0f);
    // The factor y pins the base and lets the tip move the most, by up to 0.12.
    const float sway = 0.12f * std::sin(t + y * 3.0f) * y;
    // The sine must not go below zero, since pow with a fractional exponent would then give NaN.
    // The min and the slightly short value of pi keep its argument under half a turn, and the
    // width shrinks to almost nothing at y = 1.
    const float width = 0.62f * std::pow(std::sin(3.14159f * std::min(1.0f, y * 0.62f + 0.38f)), 1.2f) *
                        (1.0f - y * 0.55f) * (1.0f + 0.08f * std::sin(t * 2.0f + y * 9.0f));
    const float d = std::abs(p.x - sway) - width;
    const float inner = std::abs(p.x - sway * 1.2f) - width * 0.55f;
    glm::vec4 out(0.0f);
    out = over(out, {0.95f, 0.28f, 0.10f}, cover(d, 0.05f));
    out =
        over(out, {1.0f, 0.62f, 0.12f}, cover(inner + 0.02f * (1.0f - y), 0.05f) * (y < 0.8f ? 1.0f : 0.0f));
    out = over(out, {1.0f, 0.92f, 0.45f},
               cover(std::abs(p.x - sway * 1.3f) - width * 0.25f, 0.05f) * (y < 0.55f ? 1.0f : 0.0f));
    return out;
}

// The countdown's backing: a dark disc with a warm rim, so light digits read on every block colour.
glm::vec4 badgeShader(glm::vec2 p) {
    const float r = glm::length(p);
    glm::vec4 out(0.0f);
    out = over(out, {1.0f, 0.55f, 0.15f}, cover(r - 0.96f, 0.04f));
    // At 0.92 over the opaque rim colour the disc stays opaque but keeps 8% of the orange.
    out = over(out, {0.16f, 0.09f, 0.22f}, cover(r - 0.84f, 0.04f) * 0.92f);
    return out;
}

}  // namespace

std::shared_ptr<const engine::Image> StateSprites::countdownBadge() {
    static const auto image = paint(64, badgeShader);
    return image;
}

std::shared_ptr<const engine::Image> StateSprites::lock() {
    static const auto image = paint(96, lockShader);
    return image;
}

std::shared_ptr<const engine::Image> StateSprites::ice() {
    static const auto image = paint(96, iceShader);
    return image;
}

const std::vector<std::shared_ptr<const engine::Image>>& StateSprites::flames() {
    static const auto frames = [] {
        std::vector<std::shared_ptr<const engine::Image>> out;
        for (int f = 0; f < flameFrameCount; ++f)
            out.push_back(paint(64, [f](glm::vec2 p) { return flameShader(p, f); }));
        return out;
    }();
    return frames;
}

}  // namespace Quillory
