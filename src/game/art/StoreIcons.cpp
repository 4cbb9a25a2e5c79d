/*
 * Paints small named pictures in code: each icon is a function from a point to a colour, run for
 * every pixel. It measures signed distances to simple shapes, joins them with min, cuts them with
 * max, and has a Painter lay the results over each other from back to front, so the order of calls
 * decides what hides what. Finished images are kept by name and shared, so each is painted once.
 */
#include "game/art/StoreIcons.h"

#include <glm/common.hpp>
#include <glm/geometric.hpp>
#include <glm/trigonometric.hpp>
#include <glm/vec2.hpp>
#include <glm/vec3.hpp>
#include <glm/vec4.hpp>

#include <algorithm>
#include <array>
#include <cmath>
#include <functional>
#include <map>
#include <string>
#include <vector>

namespace Quillory {

namespace {

using glm::vec2;
using glm::vec3;
using glm::vec4;
using Shader = std::function<vec4(vec2)>;  // p in -1..1, y up; returns straight RGBA

constexpr float Pixel = 2.0f / StoreIcons::Size;

std::shared_ptr<const engine::Image> Paint(const Shader& shader) {
    const int size = StoreIcons::Size;
    auto img = std::make_shared<engine::Image>();
    img->width = img->height = size;
    img->rgba.resize(static_cast<std::size_t>(size * size * 4));
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x) {
            // Samples pixel centres and flips y, since row 0 is the top of the image. With a size
            // of 4, the first pixel lands at (-0.75, 0.75) and the last at (0.75, -0.75).
            const vec2 p((x + 0.5f) / size * 2.0f - 1.0f, 1.0f - (y + 0.5f) / size * 2.0f);
            const vec4 c = glm::clamp(shader(p), vec4(0.0f), vec4(1.0f));
            for (int k = 0; k < 4; ++k)
                img->rgba[static_cast<std::size_t>((y * size + x) * 4 + k)] =
                    static_cast<std::uint8_t>(c[k] * 255.0f + 0.5f);
        }
    return img;
}

// Signed distances (negative inside), in the -1..1 icon space.
float Circle(vec2 p, vec2 c, float r) {
    return glm::length(p - c) - r;
}
// `half` includes the rounding, so r must not exceed either of its parts. With half (0.5, 0.2) and
// r 0.07, a point 0.5 to the right gives q.x = 0.07 and a distance of 0.07 - 0.07 = 0.
float Box(vec2 p, vec2 c, vec2 half, float r) {
    const vec2 q = glm::abs(p - c) - half + vec2(r);
    return glm::length(glm::max(q, vec2(0.0f))) + std::min(std::max(q.x, q.y), 0.0f) - r;
}
// An approximation, scaled by the smaller radius, so outlines grow wider along the longer axis.
// With radii (0.2, 0.07), a point at x = 0.3 gives 0.5 * 0.07 = 0.035, though it lies 0.1 outside.
float Ellipse(vec2 p, vec2 c, vec2 radii) {
    const vec2 q = (p - c) / radii;
    return (glm::length(q) - 1.0f) * std::min(radii.x, radii.y);
}
float Segment(vec2 p, vec2 a, vec2 b, float r) {
    const vec2 pa = p - a, ba = b - a;
    // The clamp holds the nearest point between a and b, which rounds the ends. a and b must
    // differ, or this divides zero by zero.
    const float h = std::clamp(glm::dot(pa, ba) / glm::dot(ba, ba), 0.0f, 1.0f);
    return glm::length(pa - ba * h) - r;
}
// Counter-clockwise for positive degrees. The shaders turn the point, not the shape, so -36 shows
// a shape turned 36 degrees counter-clockwise.
vec2 Rotate(vec2 p, float degrees) {
    const float a = glm::radians(degrees);
    return {p.x * std::cos(a) - p.y * std::sin(a), p.x * std::sin(a) + p.y * std::cos(a)};
}

// Coverage is 0.5 on the edge, 1 from half a pixel inside and 0 from half a pixel outside, so
// distances must be in icon units.
float Cover(float d) {
    return std::clamp(0.5f - d / Pixel, 0.0f, 1.0f);
}

// Paints colour c over `under` with coverage a.
vec4 Over(vec4 under, vec3 c, float a) {
    // Colours are not premultiplied, so the weighted sum is divided by the new alpha. Painting a =
    // 0.5 over alpha 0.5 gives alpha 0.75, two thirds c and one third `under`.
    const float outA = a + under.w * (1.0f - a);
    if (outA <= 0.0f)
        return vec4(0.0f);
    return {(c * a + vec3(under) * under.w * (1.0f - a)) / outA, outA};
}

// A shape painted with a dark outline, a vertical shade from `top` to `bottom` and a soft shadow.
struct Painter {
    // Starts fully transparent. p must be set before Fill, which takes its shade from p.y.
    vec4 out{0.0f};
    vec2 p;
    void Shadow(float d) { out = Over(out, vec3(0.1f, 0.08f, 0.2f), 0.28f * Cover(d - 0.02f)); }
    void Fill(float d, vec3 top, vec3 bottom, float y0 = -0.8f, float y1 = 0.8f, float outline = 0.045f) {
        // The outline is a darkened copy of the shape grown by `outline`, laid down first so that
        // the fill covers all but its rim. It also covers earlier parts, which sets overlapping
        // shapes apart.
        out = Over(out, glm::mix(bottom, top, 0.35f) * 0.42f, Cover(d - outline));
        // The shade follows the icon's y even for turned shapes: `bottom` up to y0, `top` from y1
        // on. y0 and y1 must differ.
        const float t = std::clamp((p.y - y0) / (y1 - y0), 0.0f, 1.0f);
        out = Over(out, glm::mix(bottom, top, t), Cover(d));
    }
    void Flat(float d, vec3 c, float alpha = 1.0f) { out = Over(out, c, alpha * Cover(d)); }
};

const vec3 Gold{1.0f, 0.80f, 0.22f};
const vec3 GoldDeep{0.93f, 0.58f, 0.08f};
const vec3 GoldLight{1.0f, 0.93f, 0.55f};
const vec3 Steel{0.84f, 0.87f, 0.92f};
const vec3 DarkSteel{0.46f, 0.50f, 0.58f};
const vec3 Orange{0.99f, 0.58f, 0.18f};
const vec3 OrangeDeep{0.88f, 0.36f, 0.08f};
const vec3 Wood{0.80f, 0.54f, 0.31f};
const vec3 WoodDeep{0.58f, 0.35f, 0.18f};
const vec3 Red{0.96f, 0.28f, 0.28f};
const vec3 RedDeep{0.74f, 0.12f, 0.16f};
const vec3 Ice{0.62f, 0.90f, 1.0f};
const vec3 IceDeep{0.22f, 0.62f, 0.92f};
const vec3 White{0.98f, 0.99f, 1.0f};

// One coin seen slightly from above: an edge band below a face with a raised rim and a star.
void Coin(Painter& s, vec2 c, float r) {
    const vec2 radii(r, r * 0.92f);
    // The same ellipse moved down and painted first, so only a crescent shows below the face,
    // about 0.115 high for r = 0.72.
    const vec2 edge = c - vec2(0.0f, r * 0.16f);
    s.Fill(Ellipse(s.p, edge, radii), GoldDeep, vec3(0.78f, 0.42f, 0.05f), edge.y - r, edge.y + r);
    s.Fill(Ellipse(s.p, c, radii), GoldLight, Gold, c.y - r, c.y + r, 0.03f);
    s.Flat(std::abs(Ellipse(s.p, c, radii * 0.78f)) - r * 0.05f, GoldDeep, 0.85f);
    // A five-pointed star in the middle.
    const vec2 q = (s.p - c) / (r * 0.5f);
    // x and y are swapped so that angle 0, and with it one tip of the star, points up.
    const float angle = std::atan2(q.x, q.y);
    const float sector = 2.0f * 3.14159265f / 5.0f;
    // Folds the angle into one 72-degree sector centred on a tip; the added full turn keeps fmod's
    // argument positive, as atan2 goes down to -pi.
    const float a = std::fmod(angle + 3.14159265f * 2.0f + sector * 0.5f, sector) - sector * 0.5f;
    const float radius = glm::length(q);
    // The star's radius falls from 1 at a tip (a = 0) to 0.42 in a notch (a = 36 degrees, cosine
    // 0). max keeps rounding from passing a tiny negative cosine to pow.
    const float points = radius - (0.42f + 0.58f * std::pow(std::max(0.0f, std::cos(a * 2.5f)), 3.0f));
    // q was divided by r / 2, so the distance is scaled back to icon units for Cover.
    s.Flat(points * r * 0.5f, GoldDeep, 0.9f);
    // Shine across the upper left.
    s.Flat(Ellipse(s.p, c + vec2(-r * 0.38f, r * 0.42f), vec2(r * 0.22f, r * 0.1f)), White, 0.55f);
}

vec4 CoinsShader(vec2 p, int pile) {
    Painter s;
    s.p = p;
    struct Place {
        vec2 c;
        float r;
    };
    // Listed from back to front, as each Coin covers those before it. Piles 1 to 4 hold 1, 2, 3
    // and 6 coins; any other number gives 10.
    std::vector<Place> coins;
    switch (pile) {
        case 1:
            coins = {{{0.0f, 0.02f}, 0.72f}};
            break;
        case 2:
            coins = {{{0.28f, -0.22f}, 0.52f}, {{-0.22f, 0.16f}, 0.58f}};
            break;
        case 3:
            coins = {{{-0.38f, -0.34f}, 0.44f}, {{0.40f, -0.30f}, 0.44f}, {{0.0f, 0.22f}, 0.52f}};
            break;
        case 4:
            coins = {{{-0.52f, -0.44f}, 0.36f}, {{0.0f, -0.48f}, 0.38f}, {{0.52f, -0.44f}, 0.36f},
                     {{-0.26f, 0.02f}, 0.40f},  {{0.28f, 0.04f}, 0.40f}, {{0.0f, 0.48f}, 0.40f}};
            break;
        default:
            coins = {{{-0.62f, -0.56f}, 0.30f}, {{-0.2f, -0.6f}, 0.32f},   {{0.22f, -0.6f}, 0.32f},
                     {{0.64f, -0.56f}, 0.30f},  {{-0.42f, -0.16f}, 0.34f}, {{0.02f, -0.18f}, 0.36f},
                     {{0.44f, -0.14f}, 0.34f},  {{-0.2f, 0.26f}, 0.36f},   {{0.24f, 0.28f}, 0.36f},
                     {{0.02f, 0.66f}, 0.30f}};
            break;
    }
    // Merged with min and painted once before the coins: separate shadows would darken where they
    // overlap and fall on neighbouring coins.
    float shadow = 1e9f;
    for (const Place& c : coins)
        shadow = std::min(shadow, Ellipse(p, c.c - vec2(0.0f, c.r * 0.3f), vec2(c.r * 1.02f, c.r * 0.9f)));
    s.Shadow(shadow);
    for (const Place& c : coins)
        Coin(s, c.c, c.r);
    return s.out;
}

vec4 SawShader(vec2 p) {
    Painter s;
    s.p = p;
    const vec2 c(0.1f, 0.12f);
    const vec2 q = p - c;
    const float r = glm::length(q);
    const float angle = std::atan2(q.y, q.x);
    // Sixteen slanted teeth around the blade.
    const float teeth = 16.0f;
    // Runs from 0 to 1 across each tooth, so the radius climbs from 0.6 to 0.7 and drops back at
    // once; at 11.25 degrees it is 0.65. Adding `teeth` keeps the value positive, and a whole
    // number of teeth avoids a seam at pi.
    const float f = std::fmod(angle / (2.0f * 3.14159265f) * teeth + teeth, 1.0f);
    const float bladeR = 0.6f + 0.1f * f;
    s.Shadow(Circle(p, c - vec2(0.0f, 0.06f), 0.7f));
    s.Fill(r - bladeR, Steel, DarkSteel, c.y - 0.7f, c.y + 0.7f, 0.04f);
    s.Flat(std::abs(r - 0.42f) - 0.015f, DarkSteel, 0.5f);
    s.Fill(Circle(p, c, 0.16f), DarkSteel, vec3(0.3f, 0.33f, 0.4f), c.y - 0.16f, c.y + 0.16f, 0.03f);
    s.Flat(Circle(p, c, 0.06f), Steel);
    // The orange body and handle in the lower left, over the blade.
    const float body = std::min(Box(Rotate(p - vec2(-0.44f, -0.5f), -35.0f), {}, {0.34f, 0.14f}, 0.08f),
                                Box(Rotate(p - vec2(-0.62f, -0.22f), -35.0f), {}, {0.12f, 0.22f}, 0.08f));
    s.Fill(body, Orange, OrangeDeep, -0.8f, 0.1f);
    s.Flat(Ellipse(s.p, vec2(-0.14f, 0.52f), vec2(0.2f, 0.07f)), White, 0.45f);
    return s.out;
}

vec4 HammerShader(vec2 p) {
    Painter s;
    s.p = p;
    const vec2 handleA(-0.52f, -0.72f), handleB(0.2f, 0.28f);
    const vec2 h = Rotate(p - vec2(0.24f, 0.36f), -36.0f);  // head space: x along the head
    const float head = Box(h, {}, {0.5f, 0.2f}, 0.07f);
    const float face = Box(h, {0.5f, 0.0f}, {0.1f, 0.24f}, 0.05f);
    s.Shadow(std::min(Segment(p, handleA - vec2(0, 0.06f), handleB, 0.12f), head + 0.03f));
    s.Fill(Segment(p, handleA, handleB, 0.11f), Wood, WoodDeep);
    s.Fill(Segment(p, handleA, handleA + (handleB - handleA) * 0.22f, 0.135f), OrangeDeep,
           vec3(0.6f, 0.2f, 0.05f));
    s.Fill(head, Steel, DarkSteel, 0.0f, 0.75f);
    s.Fill(face, Steel, DarkSteel, 0.0f, 0.75f, 0.035f);
    s.Flat(Box(h, {-0.1f, 0.1f}, {0.3f, 0.03f}, 0.03f), White, 0.5f);
    return s.out;
}

vec4 KeyShader(vec2 p) {
    Painter s;
    s.p = p;
    const vec2 q = Rotate(p - vec2(0.0f, 0.0f), -40.0f);  // key space: shaft along -x .. +x
    const float bow = Circle(q, {-0.46f, 0.0f}, 0.34f);
    const float hole = Circle(q, {-0.46f, 0.0f}, 0.14f);
    const float shaft = Box(q, {0.2f, 0.0f}, {0.46f, 0.085f}, 0.04f);
    const float bit = std::min(Box(q, {0.5f, -0.16f}, {0.07f, 0.14f}, 0.02f),
                               Box(q, {0.28f, -0.13f}, {0.06f, 0.1f}, 0.02f));
    // Union by min, then the hole is cut by max with its negated distance: at the bow's centre
    // -hole is +0.14, which counts as outside.
    const float key = std::max(std::min(std::min(bow, shaft), bit), -hole);
    s.Shadow(key + 0.02f);
    s.Fill(key, GoldLight, GoldDeep);
    s.Flat(std::max(std::abs(Circle(q, {-0.46f, 0.0f}, 0.25f)) - 0.025f, -(q.y - 0.02f)), White, 0.45f);
    return s.out;
}

vec4 CoolerShader(vec2 p) {
    Painter s;
    s.p = p;
    const float can = Box(p, {-0.08f, -0.14f}, {0.34f, 0.6f}, 0.16f);
    const float cap = Box(p, {-0.08f, 0.56f}, {0.22f, 0.12f}, 0.06f);
    const float nozzle = Box(p, {0.26f, 0.58f}, {0.2f, 0.07f}, 0.035f);
    s.Shadow(std::min(can, cap) + 0.02f);
    s.Fill(nozzle, Steel, DarkSteel, 0.5f, 0.66f, 0.035f);
    s.Fill(cap, White, vec3(0.76f, 0.82f, 0.9f), 0.44f, 0.68f);
    s.Fill(can, Ice, IceDeep, -0.74f, 0.46f);
    // A white snowflake band on the can.
    const vec2 f = p - vec2(-0.08f, -0.12f);
    float flake = 1e9f;
    for (int i = 0; i < 3; ++i) {
        // Each bar runs through the centre from -dir to dir, so three bars at 0, 60 and 120
        // degrees make six arms.
        const vec2 dir = Rotate({0.0f, 0.2f}, 60.0f * static_cast<float>(i));
        flake = std::min(flake, Segment(f, -dir, dir, 0.028f));
    }
    s.Flat(flake, White, 0.95f);
    s.Flat(Box(p, {-0.3f, -0.1f}, {0.04f, 0.4f}, 0.04f), White, 0.35f);
    // Three puffs of cold spray from the nozzle.
    for (int i = 0; i < 3; ++i)
        s.Flat(
            Circle(p, vec2(0.58f + 0.13f * static_cast<float>(i), 0.6f + 0.07f * static_cast<float>(i % 2)),
                   0.07f - 0.012f * static_cast<float>(i)),
            Ice, 0.9f);
    return s.out;
}

vec4 MagnetShader(vec2 p) {
    Painter s;
    s.p = p;
    const vec2 q = Rotate(p - vec2(0.0f, 0.1f), 0.0f);
    // A horseshoe: the upper half of a thick ring with two legs pointing down.
    const float ringOuter = 0.56f, ringInner = 0.24f;
    // The legs are columns around |q.x| = 0.4 with half-width 0.16, the same span as the ring's
    // 0.24 to 0.56, so both halves meet flush at q.y = 0.
    const float ring = q.y >= 0.0f ? std::max(glm::length(q) - ringOuter, ringInner - glm::length(q))
                                   : std::max(std::abs(std::abs(q.x) - (ringOuter + ringInner) * 0.5f) -
                                                  (ringOuter - ringInner) * 0.5f,
                                              -(q.y + 0.52f));
    // The tips share the legs' columns from q.y = -0.75 to -0.49, overlapping the red, which ends
    // at -0.52, so that no gap opens.
    const float tips =
        std::max(std::abs(std::abs(q.x) - (ringOuter + ringInner) * 0.5f) - (ringOuter - ringInner) * 0.5f,
                 std::abs(q.y + 0.62f) - 0.13f);
    s.Shadow(std::min(ring, tips) + 0.02f);
    s.Fill(ring, Red, RedDeep, -0.5f, 0.7f);
    s.Fill(tips, Steel, DarkSteel, -0.78f, -0.48f);
    s.Flat(std::max(std::abs(glm::length(q) - 0.46f) - 0.03f, -(q.y - 0.1f)), White, 0.45f);
    return s.out;
}

// A close button's cross: two white round-ended bars over a soft shadow.
vec4 CrossShader(vec2 p) {
    Painter s;
    s.p = p;
    const float cross = std::min(Segment(p, {-0.46f, -0.46f}, {0.46f, 0.46f}, 0.15f),
                                 Segment(p, {-0.46f, 0.46f}, {0.46f, -0.46f}, 0.15f));
    s.Shadow(cross + 0.03f);
    s.Flat(cross, White);
    return s.out;
}

// A locked tool's padlock: a steel shackle over a white body with a dark keyhole.
vec4 PadlockShader(vec2 p) {
    Painter s;
    s.p = p;
    const vec2 ring = p - vec2(0.0f, 0.16f);
    // Keeps the ring above p.y = 0.11; the legs reach up to 0.2 and so overlap it. Their lower
    // ends disappear behind the body, whose top is at 0.06.
    const float shackle = std::max(std::abs(glm::length(ring) - 0.34f) - 0.085f, -ring.y - 0.05f);
    const float legs = std::max(std::abs(std::abs(p.x) - 0.34f) - 0.085f, std::abs(p.y - 0.0f) - 0.2f);
    const float body = Box(p, {0.0f, -0.36f}, {0.54f, 0.42f}, 0.14f);
    s.Shadow(std::min(std::min(shackle, legs), body) + 0.02f);
    s.Fill(std::min(shackle, legs), Steel, DarkSteel, 0.0f, 0.6f, 0.035f);
    s.Fill(body, White, vec3(0.82f, 0.80f, 0.94f), -0.8f, 0.06f);
    const float hole =
        std::min(Circle(p, {0.0f, -0.26f}, 0.11f), Box(p, {0.0f, -0.44f}, {0.045f, 0.14f}, 0.03f));
    s.Flat(hole, vec3(0.17f, 0.12f, 0.42f));
    return s.out;
}

// The tutorial's pointer: a white-gloved hand pointing up with its index finger (the fingertip at
// (-0.18, 0.93)), its other fingers folded over the palm, the thumb out to the left and a violet cuff.
vec4 HandShader(vec2 p) {
    Painter s;
    s.p = p;
    const vec3 Glove{1.0f, 1.0f, 1.0f};
    const vec3 GloveShade{0.84f, 0.82f, 0.95f};
    const vec3 Ink{0.17f, 0.12f, 0.42f};
    const float finger = Segment(p, {-0.18f, 0.0f}, {-0.18f, 0.78f}, 0.15f);
    const float palm = Box(p, {0.07f, -0.3f}, {0.36f, 0.34f}, 0.2f);
    const float thumb = Segment(p, {-0.22f, -0.34f}, {-0.5f, -0.06f}, 0.12f);
    const float cuff = Box(p, {0.08f, -0.8f}, {0.3f, 0.14f}, 0.07f);
    const float hand = std::min(std::min(finger, palm), std::min(thumb, cuff));
    s.Shadow(hand + 0.02f);
    // One ink silhouette for the whole hand, 0.06 wider than its parts; the fills that follow pass
    // an outline of 0 and leave this rim showing.
    s.Flat(hand - 0.06f, Ink);
    s.Fill(palm, Glove, GloveShade, -0.64f, 0.04f, 0.0f);
    s.Fill(thumb, Glove, GloveShade, -0.4f, 0.0f, 0.0f);
    // The folded fingers: three knuckles along the top of the palm, each outlined.
    for (const vec2 k : {vec2(0.06f, 0.0f), vec2(0.27f, -0.04f), vec2(0.44f, -0.14f)}) {
        const float knuckle = Circle(p, k, 0.13f);
        s.Flat(knuckle - 0.05f, Ink);
        s.Fill(knuckle, Glove, GloveShade, k.y - 0.13f, k.y + 0.13f, 0.0f);
    }
    // Comes after the knuckles, because the first one's ink reaches x = -0.12, past the finger's
    // right edge at -0.03.
    s.Flat(finger - 0.06f, Ink);
    s.Fill(finger, Glove, GloveShade, -0.1f, 0.9f, 0.0f);
    // The cuff's top at -0.66 lies just below the palm's bottom at -0.64, so a thin line of ink
    // stays between them.
    s.Fill(cuff, vec3(0.55f, 0.47f, 0.96f), vec3(0.36f, 0.29f, 0.82f), -0.94f, -0.66f, 0.0f);
    return s.out;
}

// std::less<> lets lookups take a string_view without building a string.
const std::map<std::string, Shader, std::less<>>& Shaders() {
    static const std::map<std::string, Shader, std::less<>> shaders{
        {"Icons/Coins", [](vec2 p) { return CoinsShader(p, 1); }},
        {"Icons/Coins1", [](vec2 p) { return CoinsShader(p, 1); }},
        {"Icons/Coins2", [](vec2 p) { return CoinsShader(p, 2); }},
        {"Icons/Coins3", [](vec2 p) { return CoinsShader(p, 3); }},
        {"Icons/Coins4", [](vec2 p) { return CoinsShader(p, 4); }},
        {"Icons/Coins5", [](vec2 p) { return CoinsShader(p, 5); }},
        {"Icons/Saw", SawShader},
        {"Icons/Hammer", HammerShader},
        {"Icons/Key", KeyShader},
        {"Icons/Cooler", CoolerShader},
        {"Icons/Magnet", MagnetShader},
        {"Icons/Cross", CrossShader},
        {"Icons/Padlock", PadlockShader},
        {"Icons/Hand", HandShader},
    };
    return shaders;
}

}  // namespace

bool StoreIcons::IsIconName(std::string_view name) {
    return Shaders().count(name) > 0;
}

// Returns null for an unknown name. The cache keeps each image alive until the program ends; it
// has no lock, so calls must not overlap across threads.
std::shared_ptr<const engine::Image> StoreIcons::Get(std::string_view name) {
    static std::map<std::string, std::shared_ptr<const engine::Image>, std::less<>> made;
    if (auto it = made.find(name); it != made.end())
        return it->second;
    const auto shader = Shaders().find(name);
    if (shader == Shaders().end())
        return nullptr;
    auto image = Paint(shader->second);
    made.emplace(std::string(name), image);
    return image;
}

}  // namespace Quillory
