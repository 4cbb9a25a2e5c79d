/*
 * Builds triangle meshes from parametric shapes by appending vertices and indices to the Mesh the
 * builder refers to. Shape methods work in local space; vertex() applies the current transform at
 * once and returns an index, and triangle() joins such indices with the winding the transform
 * needs. Flat faces of outlines, discs and cylinders go through cap(), which asks convexCap() for
 * the triangulation. Transform, colour and the open-bottom switch are state that affects only what
 * is added afterwards, so set them before the shape. Mesh::version is left alone, so a caller who
 * changes an already drawn mesh must change it.
 */
#include "engine/render/MeshBuilder.h"

#include <glm/geometric.hpp>
#include <glm/gtc/constants.hpp>
#include <glm/mat3x3.hpp>
#include <glm/matrix.hpp>

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <utility>
#include <vector>

namespace engine {

namespace {
// Turns an edge a quarter turn towards its right, which is outwards on a counter-clockwise
// outline: edge (0, 1) gives (1, 0). The edge needs a length, as a zero vector can't be
// normalised.
glm::vec2 perpOut(glm::vec2 edge) {
    return glm::normalize(glm::vec2(edge.y, -edge.x));
}

// Triangles (i, j, k with i < j < k) covering a convex polygon whose inner edges are as short as
// they can be. A rasteriser shades the pixel blocks along an inner edge once for each side, so a
// flat cap costs least when its triangles are fat, not the thin slivers of a fan from the centre.
// Points in a straight row make no flat triangle; a polygon with nothing else comes out empty.
// A point on top of the one before it (where rounded corners meet) is left out.
std::vector<std::array<int, 3>> convexCap(const std::vector<glm::vec2>& outline) {
    // Positions in the caller's outline of the points that stay, so that the triangles can be
    // given in the caller's numbering after the duplicates are dropped.
    std::vector<int> kept;
    for (int i = 0; i < static_cast<int>(outline.size()); ++i)
        if (kept.empty() || glm::distance(outline[static_cast<std::size_t>(i)],
                                          outline[static_cast<std::size_t>(kept.back())]) > 1e-6f)
            kept.push_back(i);
    // The outline is a loop, so its last points can also lie on the first one; the first stays.
    while (kept.size() > 1 && glm::distance(outline[static_cast<std::size_t>(kept.back())],
                                            outline[static_cast<std::size_t>(kept.front())]) <= 1e-6f)
        kept.pop_back();
    std::vector<glm::vec2> pts;
    for (int i : kept)
        pts.push_back(outline[static_cast<std::size_t>(i)]);
    const int n = static_cast<int>(pts.size());
    std::vector<std::array<int, 3>> out;
    if (n < 3)
        return out;
    // Cell (i, j) stands for the part of the polygon cut off by the chord from i to j, holding
    // points i to j.
    const auto at = [n](int i, int j) { return static_cast<std::size_t>(i * n + j); };
    constexpr float kNone = std::numeric_limits<float>::infinity();
    // Outline edges cost nothing, since they are there in any triangulation: neighbours, and the
    // closing edge between the first and last point. Only chords through the inside count by their
    // length.
    auto inner = [&](int i, int j) {
        return j - i >= 2 && !(i == 0 && j == n - 1) ? glm::distance(pts[i], pts[j]) : 0.0f;
    };
    // Twice the area of a triangle against the square of its longest side: zero for a flat one.
    auto flat = [&](int i, int j, int k) {
        const glm::vec2 a = pts[j] - pts[i], b = pts[k] - pts[i];
        const float longest = std::max({glm::dot(a, a), glm::dot(b, b), glm::dot(b - a, b - a)});
        // Dividing by the squared length makes the test independent of scale: with a longest side
        // of 1, a height of 0.00001 or less counts as flat.
        return std::abs(a.x * b.y - a.y * b.x) <= 1e-5f * longest;
    };
    std::vector<float> cost(static_cast<std::size_t>(n * n), 0.0f);
    std::vector<int> split(static_cast<std::size_t>(n * n), -1);
    // Shorter spans come first because each chord's cost is built from the two shorter ones on
    // either side of j. The three nested loops make the work grow with the cube of the point
    // count, which matters for outlines with many segments.
    for (int span = 2; span < n; ++span)
        for (int i = 0; i + span < n; ++i) {
            const int k = i + span;
            float best = kNone;
            for (int j = i + 1; j < k; ++j) {
                if (flat(i, j, k) || cost[at(i, j)] == kNone || cost[at(j, k)] == kNone)
                    continue;
                const float c = cost[at(i, j)] + cost[at(j, k)] + inner(i, j) + inner(j, k);
                // On a tie the lowest j stays. In a square, chord (0, 3) can split at 1 or 2 with
                // equal diagonals, so it takes 1 and the result is (0, 1, 3) and (1, 2, 3).
                if (c < best) {
                    best = c;
                    split[at(i, k)] = j;
                }
            }
            // Stays infinite when every split is flat, which keeps longer spans from building on
            // this chord.
            cost[at(i, k)] = best;
        }
    if (cost[at(0, n - 1)] == kNone)
        return out;
    // Walks the chosen splits from the closing edge down with a stack in place of recursion; spans
    // of neighbouring points hold no triangle and end the walk. n points give n - 2 triangles.
    std::vector<std::pair<int, int>> todo{{0, n - 1}};
    while (!todo.empty()) {
        const auto [i, k] = todo.back();
        todo.pop_back();
        if (k - i < 2)
            continue;
        const int j = split[at(i, k)];
        out.push_back({kept[static_cast<std::size_t>(i)], kept[static_cast<std::size_t>(j)],
                       kept[static_cast<std::size_t>(k)]});
        todo.emplace_back(i, j);
        todo.emplace_back(j, k);
    }
    return out;
}
}  // namespace

Outline Outline::roundedRect(float hx, float hz, const std::array<float, 4>& radii, int segments) {
    Outline o;
    const glm::vec2 corner[4] = {{hx, hz}, {-hx, hz}, {-hx, -hz}, {hx, -hz}};
    const float startAngle[4] = {0.0f, glm::half_pi<float>(), glm::pi<float>(), 1.5f * glm::pi<float>()};
    for (int c = 0; c < 4; ++c) {
        // Limits the radius to the shorter half extent so that arcs can't overlap: with half
        // extents 2 and 1, a radius of 3 becomes 1. Two arcs then meet in one place and leave
        // coincident points, which convexCap() drops.
        const float r = std::max(0.0f, std::min(radii[c], std::min(hx, hz)));
        if (r <= 1e-5f) {
            o.points.push_back(corner[c]);
            // inset() and extrude() use the edge normals at sharp points; this entry keeps the
            // three arrays the same length, which they index together.
            o.normals.push_back(glm::normalize(corner[c]));
            o.smooth.push_back(false);
            continue;
        }
        // Steps back from the corner by r on both axes, with the signs of the corner: corner (2,
        // 1) and r 0.5 give (1.5, 0.5).
        const glm::vec2 centre =
            corner[c] - glm::vec2(std::copysign(r, corner[c].x), std::copysign(r, corner[c].y));
        // Both ends of the quarter turn are included, so a corner has segments + 1 points and its
        // arc meets the straight sides exactly. segments must be at least 1, as it divides the
        // angle.
        for (int i = 0; i <= segments; ++i) {
            const float a =
                startAngle[c] + glm::half_pi<float>() * static_cast<float>(i) / static_cast<float>(segments);
            const glm::vec2 n(std::cos(a), std::sin(a));
            o.points.push_back(centre + n * r);
            o.normals.push_back(n);
            o.smooth.push_back(true);
        }
    }
    // Seen from +y with x right and z up the points run counter-clockwise; in the x-z plane (y up,
    // looking down) that is the orientation extrude() expects.
    return o;
}

Outline Outline::circle(float radius, int segments) {
    Outline o;
    // The first point isn't repeated at the end: users of an outline wrap from the last point to
    // the first.
    for (int i = 0; i < segments; ++i) {
        const float a = glm::two_pi<float>() * static_cast<float>(i) / static_cast<float>(segments);
        const glm::vec2 n(std::cos(a), std::sin(a));
        o.points.push_back(n * radius);
        o.normals.push_back(n);
        o.smooth.push_back(true);
    }
    return o;
}

// Point count and order stay the same, so extrude() can join point i of the outline to point i of
// the inset one.
Outline Outline::inset(float d) const {
    Outline o = *this;
    const std::size_t count = points.size();
    for (std::size_t i = 0; i < count; ++i) {
        if (smooth[i]) {
            o.points[i] = points[i] - normals[i] * d;
        } else {
            // A sharp corner moves along both edge normals.
            const glm::vec2 prev = points[(i + count - 1) % count], next = points[(i + 1) % count];
            const glm::vec2 n1 = perpOut(points[i] - prev), n2 = perpOut(next - points[i]);
            const glm::vec2 bis = n1 + n2;
            const float cosHalf = glm::dot(glm::normalize(bis), n1);
            // The corner travels further than d so that both edges move by exactly d: at a right
            // angle cosHalf is 0.707, and corner (1, 1) with d 0.1 goes to (0.9, 0.9). The floor
            // of 0.2 limits the travel at very sharp corners to five times d.
            o.points[i] = points[i] - glm::normalize(bis) * (d / std::max(cosHalf, 0.2f));
        }
    }
    return o;
}

// Replaces the current transform rather than adding to it. The inverse transpose keeps normals
// perpendicular to surfaces under uneven scaling, so the upper 3x3 part must be invertible. xf_,
// nxf_ and mirrors_ belong together; change them only through here.
MeshBuilder& MeshBuilder::transform(const glm::mat4& m) {
    xf_ = m;
    nxf_ = glm::transpose(glm::inverse(glm::mat3(m)));
    mirrors_ = glm::determinant(glm::mat3(m)) < 0.0f;
    return *this;
}

std::uint32_t MeshBuilder::vertex(const glm::vec3& p, const glm::vec3& n, const glm::vec4& c, glm::vec2 uv) {
    Vertex v;
    v.position = glm::vec3(xf_ * glm::vec4(p, 1.0f));
    const glm::vec3 tn = nxf_ * n;
    // A normal that comes out zero or not a number, as from a quad without area, becomes straight
    // up.
    v.normal = glm::dot(tn, tn) > 0.0f ? glm::normalize(tn) : glm::vec3(0.0f, 1.0f, 0.0f);
    v.color = c;
    v.uv = uv;
    mesh_.vertices.push_back(v);
    return static_cast<std::uint32_t>(mesh_.vertices.size() - 1);
}

void MeshBuilder::triangle(std::uint32_t a, std::uint32_t b, std::uint32_t c) {
    // A mirroring transform turns the winding over; turned back, the front stays outside.
    if (mirrors_)
        std::swap(b, c);
    mesh_.indices.insert(mesh_.indices.end(), {a, b, c});
}

// Needs y1 no lower than y0, since the clamp's limits would cross otherwise. Wall, bevel and caps
// have their own vertices because their normals differ: a square with a bevel makes 32 for the
// sides and 4 for each cap.
void MeshBuilder::extrude(const Outline& outline, float y0, float y1, float bevel, glm::vec4 topColor) {
    const std::size_t n = outline.points.size();
    if (n < 3)
        return;
    const glm::vec4 top = topColor.w >= 0.0f ? topColor : color_;
    // At least a tenth of the height stays as upright wall: a height of 1 with a bevel of 2 gets
    // 0.9.
    bevel = std::clamp(bevel, 0.0f, (y1 - y0) * 0.9f);
    const float yWall = y1 - bevel;
    const Outline inner = outline.inset(bevel);

    auto pt3 = [](glm::vec2 p, float y) { return glm::vec3(p.x, y, p.y); };
    auto nrm3 = [](glm::vec2 d, float y) { return glm::normalize(glm::vec3(d.x, y, d.y)); };

    // Side walls (and the bevel band), one quad per edge so sharp corners stay sharp.
    for (std::size_t i = 0; i < n; ++i) {
        const std::size_t j = (i + 1) % n;
        const glm::vec2 edgeN = perpOut(outline.points[j] - outline.points[i]);
        // A smooth point has the same normal on both its edges, which shades the curve as round; a
        // sharp one takes each edge's own normal, which shows a crease.
        const glm::vec2 ni = outline.smooth[i] ? outline.normals[i] : edgeN;
        const glm::vec2 nj = outline.smooth[j] ? outline.normals[j] : edgeN;
        const auto a = vertex(pt3(outline.points[i], y0), nrm3(ni, 0.0f), color_);
        const auto b = vertex(pt3(outline.points[j], y0), nrm3(nj, 0.0f), color_);
        const auto c = vertex(pt3(outline.points[j], yWall), nrm3(nj, 0.0f), color_);
        const auto d = vertex(pt3(outline.points[i], yWall), nrm3(ni, 0.0f), color_);
        triangle(a, c, b);
        triangle(a, d, c);
        if (bevel > 0.0f) {
            // The band's normals lean 45 degrees at the lower edge and about 22 from upright at
            // the upper one, so light rolls over the rim. Its colour blends from the wall's to the
            // top's.
            const auto e = vertex(pt3(outline.points[i], yWall), nrm3(ni, 1.0f), color_);
            const auto f = vertex(pt3(outline.points[j], yWall), nrm3(nj, 1.0f), color_);
            const auto g = vertex(pt3(inner.points[j], y1), nrm3(nj * 0.4f, 1.0f), top);
            const auto h = vertex(pt3(inner.points[i], y1), nrm3(ni * 0.4f, 1.0f), top);
            triangle(e, g, f);
            triangle(e, h, g);
        }
    }
    // Top and bottom caps (the outline is convex).
    const Outline& topOutline = bevel > 0.0f ? inner : outline;
    std::vector<std::uint32_t> ringTop(n);
    for (std::size_t i = 0; i < n; ++i)
        ringTop[i] = vertex(pt3(topOutline.points[i], y1), {0, 1, 0}, top);
    cap(topOutline.points, ringTop, true);
    if (openBottoms_)
        return;
    std::vector<std::uint32_t> ringBottom(n);
    for (std::size_t i = 0; i < n; ++i)
        ringBottom[i] = vertex(pt3(outline.points[i], y0), {0, -1, 0}, color_);
    cap(outline.points, ringBottom, false);
}

// ring[i] must be the vertex made for outline[i]. Points that convexCap() leaves out are simply
// not used.
void MeshBuilder::cap(const std::vector<glm::vec2>& outline, const std::vector<std::uint32_t>& ring,
                      bool up) {
    // The outline runs counter-clockwise seen from +y: an upward face takes its points backwards.
    for (const auto& [i, j, k] : convexCap(outline)) {
        const auto a = ring[static_cast<std::size_t>(i)], b = ring[static_cast<std::size_t>(j)],
                   c = ring[static_cast<std::size_t>(k)];
        // By the right-hand rule a turn from +x to +z has its normal along -y, so the order i, j,
        // k faces down and swapping the last two faces up.
        if (up)
            triangle(a, c, b);
        else
            triangle(a, b, c);
    }
}

void MeshBuilder::box(const glm::vec3& c, const glm::vec3& s) {
    const glm::vec3 h = s * 0.5f;
    const glm::vec3 axes[3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
    for (int a = 0; a < 3; ++a) {
        for (float sign : {1.0f, -1.0f}) {
            const glm::vec3 n = axes[a] * sign;
            // Only u takes the sign, so u cross v equals n on both sides of an axis and quad()
            // gets its corners counter-clockwise from outside.
            const glm::vec3 u = axes[(a + 1) % 3] * sign, v = axes[(a + 2) % 3];
            const glm::vec3 fc = c + n * h;
            const glm::vec3 du = u * h, dv = v * h;
            quad(fc - du - dv, fc + du - dv, fc + du + dv, fc - du + dv);
            (void)n;
        }
    }
}

void MeshBuilder::roundedBox(const glm::vec3& c, const glm::vec3& s, float radius, float bevel,
                             int segmentsPerCorner) {
    const glm::mat4 saved = xf_;
    glm::mat4 t = saved;
    // Moves the origin to c as seen through the saved transform, keeping its rotation and scale.
    t[3] = saved * glm::vec4(c, 1.0f);
    transform(t);
    extrude(Outline::roundedRect(s.x * 0.5f, s.z * 0.5f, {radius, radius, radius, radius}, segmentsPerCorner),
            -s.y * 0.5f, s.y * 0.5f, bevel);
    // Going through transform() also restores the normal matrix and the mirror flag.
    transform(saved);
}

void MeshBuilder::disc(const glm::vec3& c, float radius, int segments) {
    if (segments < 3 || radius <= 0.0f)
        return;
    std::vector<glm::vec2> outline;
    std::vector<std::uint32_t> ring;
    for (int i = 0; i < segments; ++i) {
        const float a = glm::two_pi<float>() * static_cast<float>(i) / static_cast<float>(segments);
        outline.emplace_back(std::cos(a) * radius, std::sin(a) * radius);
        ring.push_back(vertex(c + glm::vec3(outline.back().x, 0.0f, outline.back().y), {0, 1, 0}, color_));
    }
    cap(outline, ring, true);
}

void MeshBuilder::cylinder(const glm::vec3& base, float r0, float r1, float height, int segments,
                           bool capBottom, bool capTop) {
    // Tilts the normal to stand square on a sloping wall: radii 2 and 1 over height 2 give 0.5,
    // and (1, 0.5) is perpendicular to the wall's direction (-1, 2). The floor avoids dividing by
    // a zero height.
    const float slope = (r0 - r1) / std::max(height, 1e-4f);
    std::vector<std::uint32_t> bottom, topRing;
    // The first column is repeated at the end, so i + 1 below needs no wrapping.
    for (int i = 0; i <= segments; ++i) {
        const float a = glm::two_pi<float>() * static_cast<float>(i) / static_cast<float>(segments);
        const glm::vec3 dir(std::cos(a), 0.0f, std::sin(a));
        const glm::vec3 n = glm::normalize(glm::vec3(dir.x, slope, dir.z));
        bottom.push_back(vertex(base + dir * r0, n, color_));
        topRing.push_back(vertex(base + dir * r1 + glm::vec3(0, height, 0), n, color_));
    }
    for (int i = 0; i < segments; ++i) {
        triangle(bottom[i], topRing[i], bottom[i + 1]);
        triangle(bottom[i + 1], topRing[i], topRing[i + 1]);
    }
    auto endCap = [&](float y, float r, bool up) {
        std::vector<glm::vec2> outline;
        std::vector<std::uint32_t> ring;
        for (int i = 0; i < segments; ++i) {
            const float a = glm::two_pi<float>() * static_cast<float>(i) / static_cast<float>(segments);
            outline.emplace_back(std::cos(a) * r, std::sin(a) * r);
            ring.push_back(vertex(base + glm::vec3(outline.back().x, y, outline.back().y),
                                  {0, up ? 1.0f : -1.0f, 0}, color_));
        }
        cap(outline, ring, up);
    };
    // An end with radius 0 is the tip of a cone and has no face to close.
    if (capBottom && r0 > 0.0f)
        endCap(0.0f, r0, false);
    if (capTop && r1 > 0.0f)
        endCap(height, r1, true);
}

void MeshBuilder::sphere(const glm::vec3& c, const glm::vec3& radii, int rings, int segments) {
    std::vector<std::uint32_t> idx;
    for (int r = 0; r <= rings; ++r) {
        const float phi = glm::pi<float>() * static_cast<float>(r) / static_cast<float>(rings);
        for (int s = 0; s <= segments; ++s) {
            const float th = glm::two_pi<float>() * static_cast<float>(s) / static_cast<float>(segments);
            const glm::vec3 unit(std::sin(phi) * std::cos(th), std::cos(phi), std::sin(phi) * std::sin(th));
            // Dividing by the radii gives an ellipsoid's true normal, which differs from the
            // direction to the centre when they are unequal. No radius may be zero.
            idx.push_back(vertex(c + unit * radii, glm::normalize(unit / radii), color_));
        }
    }
    // Vertices lie row by row from the top pole down, w to a row. Each pole is a whole row in one
    // spot, so one of the two triangles per cell there has no area.
    const int w = segments + 1;
    for (int r = 0; r < rings; ++r)
        for (int s = 0; s < segments; ++s) {
            const auto a = idx[r * w + s], b = idx[r * w + s + 1], cc = idx[(r + 1) * w + s],
                       d = idx[(r + 1) * w + s + 1];
            triangle(a, b, cc);
            triangle(b, d, cc);
        }
}

// Triangles face outwards when a1 is greater than a0. The tube gets no end caps, so an arc short
// of a full turn is open at both ends.
void MeshBuilder::torus(const glm::vec3& c, float R, float r, float a0, float a1, int segments, int sides) {
    std::vector<std::uint32_t> idx;
    for (int i = 0; i <= segments; ++i) {
        const float u = a0 + (a1 - a0) * static_cast<float>(i) / static_cast<float>(segments);
        const glm::vec3 dir(std::cos(u), 0.0f, std::sin(u));
        for (int j = 0; j <= sides; ++j) {
            const float v = glm::two_pi<float>() * static_cast<float>(j) / static_cast<float>(sides);
            const glm::vec3 n = dir * std::cos(v) + glm::vec3(0, std::sin(v), 0);
            idx.push_back(vertex(c + dir * R + n * r, n, color_));
        }
    }
    const int w = sides + 1;
    for (int i = 0; i < segments; ++i)
        for (int j = 0; j < sides; ++j) {
            const auto a = idx[i * w + j], b = idx[i * w + j + 1], cc = idx[(i + 1) * w + j],
                       d = idx[(i + 1) * w + j + 1];
            triangle(a, b, cc);
            triangle(b, d, cc);
        }
}

void MeshBuilder::quad(const glm::vec3& a, const glm::vec3& b, const glm::vec3& c, const glm::vec3& d) {
    // Taken from corners a, b and d alone, so c should lie in their plane.
    const glm::vec3 n = glm::normalize(glm::cross(b - a, d - a));
    const auto ia = vertex(a, n, color_, {0, 1}), ib = vertex(b, n, color_, {1, 1});
    const auto ic = vertex(c, n, color_, {1, 0}), id = vertex(d, n, color_, {0, 0});
    triangle(ia, ib, ic);
    triangle(ia, ic, id);
}

}  // namespace engine
