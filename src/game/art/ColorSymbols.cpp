/*
 * Builds nine flat symbol meshes that face upwards, a white face over a slightly larger dark rim.
 * ShapeOf() describes a symbol as one or more outlines, Fan() turns each into triangles around its
 * centre, and Ring() covers the one symbol with a hole, which a fan from the centre could not
 * leave open. Make() draws rim and face, and mesh() builds the whole set on its first valid or
 * invalid request and shares it afterwards.
 */
#include "game/art/ColorSymbols.h"

#include <glm/geometric.hpp>
#include <glm/gtc/constants.hpp>
#include <glm/trigonometric.hpp>
#include <glm/vec2.hpp>

#include <array>
#include <cmath>
#include <vector>

namespace Quillory {

namespace {

using glm::vec2;

// A shape is a few outlines, each seen from its own centre (every point of it visible from there),
// in symbol space: x right, y up (towards +z), within a radius of about 0.5.
struct Part {
    vec2 centre{0.0f};
    std::vector<vec2> outline;
};
using Shape = std::vector<Part>;

constexpr float kBorder = 0.085f;  // the dark rim around the white face
const glm::vec4 kFace{1.0f, 1.0f, 1.0f, 1.0f};
const glm::vec4 kRim{0.13f, 0.10f, 0.28f, 1.0f};

// Corners run counter-clockwise from turnDegrees, measured from +x: with 90 the first one points
// up, so three corners give an upright triangle and four a diamond.
Part Polygon(vec2 centre, float radius, int corners, float turnDegrees) {
    Part p{centre, {}};
    for (int i = 0; i < corners; ++i) {
        const float a = glm::radians(turnDegrees) + glm::two_pi<float>() * static_cast<float>(i) / corners;
        p.outline.push_back(centre + radius * vec2(std::cos(a), std::sin(a)));
    }
    return p;
}

Part Rect(vec2 centre, vec2 half) {
    return {centre,
            {centre + vec2(half.x, half.y), centre + vec2(-half.x, half.y), centre + vec2(-half.x, -half.y),
             centre + vec2(half.x, -half.y)}};
}

Part Star() {
    Part p;
    for (int i = 0; i < 10; ++i) {
        const float a = glm::half_pi<float>() + glm::pi<float>() * static_cast<float>(i) / 5.0f;
        // Even steps are tips and odd ones notches, 36 degrees apart, beginning with a tip at the
        // top.
        const float r = i % 2 == 0 ? 0.52f : 0.22f;
        p.outline.push_back(r * vec2(std::cos(a), std::sin(a)));
    }
    return p;
}

Part Plus() {
    const float a = 0.14f, b = 0.46f;
    return {{},
            {{a, a},
             {a, b},
             {-a, b},
             {-a, a},
             {-b, a},
             {-b, -a},
             {-a, -a},
             {-a, -b},
             {a, -b},
             {a, -a},
             {b, -a},
             {b, a}}};
}

Part Heart() {
    // The classic heart curve, scaled into the symbol and centred on its middle.
    Part p{{0.0f, 0.02f}, {}};
    for (int i = 0; i < 32; ++i) {
        const float t = glm::two_pi<float>() * static_cast<float>(i) / 32.0f;
        const float x = 16.0f * std::pow(std::sin(t), 3.0f);
        const float y =
            13.0f * std::cos(t) - 5.0f * std::cos(2 * t) - 2.0f * std::cos(3 * t) - std::cos(4 * t);
        // Before scaling, y is -17 at the bottom tip (t = pi) and 5 in the notch (t = 0); shifted
        // by 2 and scaled, these become -0.435 and 0.203.
        p.outline.push_back(vec2(x, y + 2.0f) * 0.029f);
    }
    return p;
}

Shape ShapeOf(int index) {
    switch (index) {
        case 0:
            return {Polygon({}, 0.44f, 28, 0.0f)};
        case 1:
            return {Rect({}, {0.38f, 0.38f})};
        case 2:
            return {Polygon({0.0f, -0.06f}, 0.5f, 3, 90.0f)};
        case 3:
            return {Star()};
        case 4:
            return {Polygon({}, 0.5f, 4, 90.0f)};
        case 5:
            return {Plus()};
        case 6:
            return {Heart()};
        case 7:
            return {Rect({-0.2f, 0.0f}, {0.12f, 0.42f}), Rect({0.2f, 0.0f}, {0.12f, 0.42f})};
        default:
            return {};  // the ring is made apart: it has a hole
    }
}

// Outlines that run counter-clockwise in symbol space come out facing down once y is laid onto z:
// (0,0,0), (1,0,0), (0,0,1) give a cross product with y = -1, so b and c are swapped.
void Triangle(engine::Mesh& m, glm::vec3 a, glm::vec3 b, glm::vec3 c, const glm::vec4& color) {
    // Facing up whatever order the points came in.
    if (glm::cross(b - a, c - a).y < 0.0f)
        std::swap(b, c);
    // Taken before the vertices are added, so the indices point at the three new ones.
    const auto base = static_cast<std::uint32_t>(m.vertices.size());
    for (const glm::vec3& p : {a, b, c})
        m.vertices.push_back({p, {0.0f, 1.0f, 0.0f}, color, {}});
    m.indices.insert(m.indices.end(), {base, base + 1, base + 2});
}

glm::vec3 At(vec2 p, float y) {
    return {p.x, y, p.y};
}

// A fan over the outline, each point pushed out from the centre by `grow`.
void Fan(engine::Mesh& m, const Part& part, float grow, float y, const glm::vec4& color) {
    const std::size_t n = part.outline.size();
    // The index wraps round so that the last triangle closes the outline. Points move along the
    // ray from the centre, not square to the edge: a square's corner pushed by 0.085 moves its
    // sides out by only about 0.06. A point lying on the centre would have no direction to
    // normalize.
    auto point = [&](std::size_t i) {
        const vec2 d = part.outline[i % n] - part.centre;
        return part.outline[i % n] + glm::normalize(d) * grow;
    };
    for (std::size_t i = 0; i < n; ++i)
        Triangle(m, At(part.centre, y), At(point(i), y), At(point(i + 1), y), color);
}

void Ring(engine::Mesh& m, float inner, float outer, float y, const glm::vec4& color) {
    const int n = 28;
    for (int i = 0; i < n; ++i) {
        const float a0 = glm::two_pi<float>() * static_cast<float>(i) / n;
        const float a1 = glm::two_pi<float>() * static_cast<float>(i + 1) / n;
        const vec2 d0(std::cos(a0), std::sin(a0)), d1(std::cos(a1), std::sin(a1));
        Triangle(m, At(d0 * inner, y), At(d0 * outer, y), At(d1 * outer, y), color);
        Triangle(m, At(d0 * inner, y), At(d1 * outer, y), At(d1 * inner, y), color);
    }
}

engine::MeshPtr Make(int index) {
    engine::Mesh m;
    // The rim lies just under the face, so that from above only its edge shows.
    if (index == 8) {
        // The rim spreads both ways, from 0.115 to 0.525, so the hole's edge is outlined as well
        // as the outside.
        Ring(m, 0.2f - kBorder, 0.44f + kBorder, 0.0f, kRim);
        Ring(m, 0.2f, 0.44f, 0.012f, kFace);
    } else {
        for (const Part& part : ShapeOf(index))
            Fan(m, part, kBorder, 0.0f, kRim);
        for (const Part& part : ShapeOf(index))
            Fan(m, part, 0.0f, 0.012f, kFace);
    }
    m.name = std::string("ColorSymbol") + ColorSymbols::name(index);
    return std::make_shared<engine::Mesh>(std::move(m));
}

}  // namespace

const char* ColorSymbols::name(int index) {
    static const char* const names[count] = {"Disc", "Square", "Triangle", "Star", "Diamond",
                                             "Plus", "Heart",  "Bars",     "Ring"};
    return index >= 0 && index < count ? names[index] : "";
}

engine::MeshPtr ColorSymbols::mesh(int index) {
    // A local static is initialised once, even when several threads make the first call.
    static const std::array<engine::MeshPtr, count> meshes = [] {
        std::array<engine::MeshPtr, count> made;
        for (int i = 0; i < count; ++i)
            made[static_cast<std::size_t>(i)] = Make(i);
        return made;
    }();
    return index >= 0 && index < count ? meshes[static_cast<std::size_t>(index)] : nullptr;
}

}  // namespace Quillory
