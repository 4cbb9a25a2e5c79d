/*
 * Builds shapes into a Mesh through MeshBuilder and checks the triangles by their geometry instead
 * of against stored vertex lists. The cross product of two triangle edges serves throughout: its
 * direction gives the side a triangle faces, and its length is twice the area. Tables of shapes
 * run through shared loops for facing, size and winding, and further tests look at open bottoms,
 * the triangles of flat caps and joined meshes. A builder writes into the mesh it was given and
 * keeps its colour, transform and open-bottom settings for the shapes that follow, so settings
 * come before shapes.
 */
#include <gtest/gtest.h>

#include <glm/geometric.hpp>
#include <glm/gtc/matrix_transform.hpp>

#include <cmath>

#include "engine/render/MeshBuilder.h"

namespace engine {
namespace {

// Every face of a convex solid around `centre` must face away from it.
void expectOutwardFaces(const Mesh& m, glm::vec3 centre, const char* what) {
    // A failed ASSERT leaves this helper only; the calling test goes on with its next checks.
    ASSERT_FALSE(m.empty()) << what;
    for (std::size_t t = 0; t < m.indices.size(); t += 3) {
        const glm::vec3 a = m.vertices[m.indices[t]].position, b = m.vertices[m.indices[t + 1]].position,
                        c = m.vertices[m.indices[t + 2]].position;
        // Corners running counter-clockwise as seen from outside make this vector point outwards.
        const glm::vec3 n = glm::cross(b - a, c - a);
        if (glm::length(n) < 1e-9f)
            continue;  // degenerate slivers at arc joints
        // The vector from centre to the middle of the triangle points outwards on a convex solid,
        // so the product must not be negative. The small allowance is for rounding on faces nearly
        // in line with the centre.
        EXPECT_GE(glm::dot(n, (a + b + c) / 3.0f - centre), -1e-6f) << what << " triangle " << t / 3;
        const glm::vec3 vn = m.vertices[m.indices[t]].normal;
        EXPECT_NEAR(glm::length(vn), 1.0f, 1e-4f) << what;
    }
}

TEST(MeshBuilder, ShapesAreClosedOutwardFacingAndSized) {
    struct Case {
        const char* name;
        // A plain function pointer is enough because the lambdas in the table capture nothing.
        void (*build)(MeshBuilder&);
        glm::vec3 centre, min, max;
    };
    // The shapes measure differently, which the expected bounds show. A box takes full sizes, so 2
    // wide means -1 to 1, while a sphere takes radii, so 2 means -2 to 2. The cylinder stands on
    // its given point and rises by its height, with the larger radius setting the width. The flat
    // disc has no inside, so its centre is put below it to make up count as outwards.
    const Case cases[] = {
        {"box",
         [](MeshBuilder& b) {
             b.box({0, 0, 0}, {2, 1, 4});
         },
         {0, 0, 0},
         {-1, -0.5f, -2},
         {1, 0.5f, 2}},
        {"rounded box",
         [](MeshBuilder& b) {
             b.roundedBox({1, 0, 0}, {1, 0.4f, 1}, 0.2f, 0.05f);
         },
         {1, 0, 0},
         {0.5f, -0.2f, -0.5f},
         {1.5f, 0.2f, 0.5f}},
        {"square prism",
         [](MeshBuilder& b) {
             b.extrude(Outline::roundedRect(0.5f, 0.5f, {0, 0, 0, 0}), 0, 1, 0.1f);
         },
         {0, 0.5f, 0},
         {-0.5f, 0, -0.5f},
         {0.5f, 1, 0.5f}},
        {"mixed corners",
         [](MeshBuilder& b) {
             b.extrude(Outline::roundedRect(0.5f, 0.5f, {0, 0.3f, 0, 0.3f}), 0, 1, 0.1f);
         },
         {0, 0.5f, 0},
         {-0.5f, 0, -0.5f},
         {0.5f, 1, 0.5f}},
        {"cylinder",
         [](MeshBuilder& b) {
             b.cylinder({0, 0, 0}, 0.5f, 0.3f, 1.0f);
         },
         {0, 0.5f, 0},
         {-0.5f, 0, -0.5f},
         {0.5f, 1, 0.5f}},
        {"sphere",
         [](MeshBuilder& b) {
             b.sphere({0, 0, 0}, {1, 2, 1});
         },
         {0, 0, 0},
         {-1, -2, -1},
         {1, 2, 1}},
        {"disc",
         [](MeshBuilder& b) {
             b.disc({0, 1, 0}, 0.5f, 12);
         },
         {0, 0, 0},
         {-0.5f, 1, -0.5f},
         {0.5f, 1, 0.5f}},
        {"open-bottomed prism",
         [](MeshBuilder& b) { b.openBottoms(true).extrude(Outline::circle(0.5f, 12), 0, 1, 0.1f); },
         {0, 0.5f, 0},
         {-0.5f, 0, -0.5f},
         {0.5f, 1, 0.5f}},
    };
    for (const Case& c : cases) {
        Mesh m;
        MeshBuilder b(m);
        c.build(b);
        expectOutwardFaces(m, c.centre, c.name);
        const glm::vec3 lo = m.boundsMin(), hi = m.boundsMax();
        for (int i = 0; i < 3; ++i) {
            EXPECT_NEAR(lo[i], c.min[i], 1e-4f) << c.name << " axis " << i;
            EXPECT_NEAR(hi[i], c.max[i], 1e-4f) << c.name << " axis " << i;
        }
    }
}

// The renderer skips the faces of opaque solids that turn their backs to the eye, so every shape
// winds its triangles counter-clockwise seen from the side its normals point to, the saddles of a
// torus and the shapes under a turning, mirroring or squashing transform included.
TEST(MeshBuilder, TrianglesTurnTheirFrontsWhereTheirNormalsPoint) {
    struct Case {
        const char* name;
        void (*build)(MeshBuilder&);
    };
    // A torus is not convex, so no single centre could tell its outside; here each triangle is
    // compared with its own vertex normals instead. 6.2831853 is a full turn in radians, and the
    // arc runs from 0.5 to 2.5. The mirrored box has a scale of -1 on x, which reverses the
    // winding of every triangle unless the builder turns them back.
    const Case cases[] = {
        {"box",
         [](MeshBuilder& b) {
             b.box({0, 0, 0}, {2, 1, 4});
         }},
        {"rounded box",
         [](MeshBuilder& b) {
             b.roundedBox({1, 0, 0}, {1, 0.4f, 1}, 0.2f, 0.05f);
         }},
        {"extrusion",
         [](MeshBuilder& b) {
             b.extrude(Outline::roundedRect(0.5f, 0.3f, {0.2f, 0, 0.1f, 0}), 0, 1, 0.1f);
         }},
        {"cylinder",
         [](MeshBuilder& b) {
             b.cylinder({0, 0, 0}, 0.5f, 0.3f, 1.0f, 10, true, true);
         }},
        {"open cylinder",
         [](MeshBuilder& b) {
             b.cylinder({0, 0, 0}, 0.1f, 0.12f, 0.2f, 10, false, false);
         }},
        {"sphere",
         [](MeshBuilder& b) {
             b.sphere({0, 0, 0}, {1, 2, 1});
         }},
        {"disc",
         [](MeshBuilder& b) {
             b.disc({0, 1, 0}, 0.5f, 12);
         }},
        {"torus",
         [](MeshBuilder& b) {
             b.torus({0, 0.2f, 0}, 0.5f, 0.1f, 0.0f, 6.2831853f, 10, 4);
         }},
        {"torus arc",
         [](MeshBuilder& b) {
             b.torus({0, 0, 0}, 0.5f, 0.2f, 0.5f, 2.5f, 6, 8);
         }},
        {"quad",
         [](MeshBuilder& b) {
             b.quad({0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0});
         }},
        {"turned and squashed",
         [](MeshBuilder& b) {
             // The scale applies first and the rotation after it. With unequal factors, normals do
             // not transform like positions, so this case catches normals that were merely
             // multiplied by the matrix.
             b.transform(
                  glm::scale(glm::rotate(glm::mat4(1.0f), 0.7f, glm::vec3(0, 1, 1)), {1.0f, 0.3f, 2.0f}))
                 .torus({0, 0, 0}, 0.5f, 0.1f, 0.0f, 6.2831853f, 8, 4);
         }},
        {"mirrored",
         [](MeshBuilder& b) {
             b.transform(glm::scale(glm::mat4(1.0f), {-1.0f, 1.0f, 1.0f})).box({1, 0, 0}, {1, 1, 1});
         }},
    };
    for (const Case& c : cases) {
        Mesh m;
        MeshBuilder b(m);
        c.build(b);
        ASSERT_FALSE(m.empty()) << c.name;
        for (std::size_t t = 0; t < m.indices.size(); t += 3) {
            const Vertex &a = m.vertices[m.indices[t]], &v1 = m.vertices[m.indices[t + 1]],
                         &v2 = m.vertices[m.indices[t + 2]];
            const glm::vec3 n = glm::cross(v1.position - a.position, v2.position - a.position);
            if (glm::length(n) < 1e-7f)
                continue;  // degenerate slivers at poles and arc joints
            // The three vertex normals are summed because on a curved surface each leans its own
            // way; their sum stands for the side the triangle should face.
            EXPECT_GT(glm::dot(n, a.normal + v1.normal + v2.normal), 0.0f) << c.name << " triangle " << t / 3;
        }
    }
}

TEST(MeshBuilder, OpenBottomsDropOnlyTheDownwardFaces) {
    auto build = [](bool open) {
        Mesh m;
        MeshBuilder(m).openBottoms(open).roundedBox({0, 0, 0}, {1, 0.4f, 1}, 0.2f, 0.05f, 2);
        return m;
    };
    const Mesh closed = build(false), open = build(true);
    // Counts triangles whose normal points down by more than rounding error. Walls have no
    // vertical part and do not count.
    auto downward = [](const Mesh& m) {
        int n = 0;
        for (std::size_t t = 0; t < m.indices.size(); t += 3) {
            const glm::vec3 a = m.vertices[m.indices[t]].position, b = m.vertices[m.indices[t + 1]].position,
                            c = m.vertices[m.indices[t + 2]].position;
            if (glm::cross(b - a, c - a).y < -1e-9f)
                ++n;
        }
        return n;
    };
    // Two segments a corner: a twelve-point outline, which ten triangles cover.
    EXPECT_EQ(downward(closed), 10);
    // The open box has to lose exactly the ten bottom triangles and nothing else. Its walls still
    // reach down to the same lowest point.
    EXPECT_EQ(downward(open), 0);
    EXPECT_EQ(closed.triangleCount() - open.triangleCount(), 10u);
    EXPECT_EQ(open.boundsMin().y, closed.boundsMin().y);
}

// A flat cap is covered by triangles between its outline's own points, none of them flat, with
// inner edges much shorter in all than those of a fan from the centre: the rasteriser shades the
// pixels along an inner edge once for each of its triangles.
TEST(MeshBuilder, CapsAreFatTrianglesBetweenTheOutlinesPoints) {
    struct Case {
        const char* name;
        Outline outline;
        std::size_t points;  // distinct points of the outline
        double fanShare;     // the most the inner edges may add up to, against a fan's
    };
    // A rounded corner of 4 segments has 5 points, so four of them give 20, and one with three
    // sharp corners gives 5 + 3 = 8. In the last case four corners of 4 points make 16, of which 4
    // coincide, leaving 12.
    const Case cases[] = {
        {"rounded at every corner", Outline::roundedRect(0.5f, 0.3f, {0.2f, 0.2f, 0.2f, 0.2f}, 4), 20, 0.6},
        {"one round corner", Outline::roundedRect(0.5f, 0.5f, {0, 0, 0.2f, 0}, 4), 8, 0.75},
        {"square", Outline::roundedRect(0.5f, 0.5f, {0, 0, 0, 0}), 4, 0.75},
        // Around a circle there is little to gain, but a triangle fewer and no point in the middle.
        {"circle", Outline::circle(0.4f, 10), 10, 1.0},
        // The arcs of a radius as large as the half side meet in one point.
        {"arcs meeting", Outline::roundedRect(0.3f, 0.3f, {0.3f, 0.3f, 0.3f, 0.3f}, 3), 12, 1.0},
    };
    for (const Case& c : cases) {
        Mesh m;
        // With an open bottom and no bevel, the only faces that are not walls are those of the
        // flat cap at y = 0.2.
        MeshBuilder(m).openBottoms(true).extrude(c.outline, 0.0f, 0.2f, 0.0f);
        double area = 0.0, inner = 0.0;
        std::size_t caps = 0;
        for (std::size_t t = 0; t < m.indices.size(); t += 3) {
            const glm::vec3 p[3] = {m.vertices[m.indices[t]].position, m.vertices[m.indices[t + 1]].position,
                                    m.vertices[m.indices[t + 2]].position};
            const glm::vec3 n = glm::cross(p[1] - p[0], p[2] - p[0]);
            if (n.y <= 0.0f || p[0].y < 0.1f)
                continue;  // a wall
            ++caps;
            // n.y is twice the area of a level triangle, so this asks for at least 0.00005 and
            // rules out three points in a line.
            EXPECT_GT(n.y, 1e-4f) << c.name << ": a flat triangle";
            area += n.y * 0.5;
            for (int e = 0; e < 3; ++e) {
                const glm::vec3 a = p[e], b = p[(e + 1) % 3];
                // An edge lies on the outline if its ends are neighbouring outline points, in
                // either direction. corner records separately whether each end is an outline point
                // at all, which a vertex in the middle of the cap would fail. The outline's x and
                // y are the mesh's x and z.
                bool onOutline = false, corner[2] = {false, false};
                const std::size_t count = c.outline.points.size();
                for (std::size_t i = 0; i < count; ++i) {
                    const glm::vec2 q = c.outline.points[i], next = c.outline.points[(i + 1) % count];
                    corner[0] = corner[0] || glm::distance(glm::vec2(a.x, a.z), q) < 1e-5f;
                    corner[1] = corner[1] || glm::distance(glm::vec2(b.x, b.z), q) < 1e-5f;
                    onOutline = onOutline ||
                                (glm::distance(glm::vec2(a.x, a.z), q) < 1e-5f &&
                                 glm::distance(glm::vec2(b.x, b.z), next) < 1e-5f) ||
                                (glm::distance(glm::vec2(b.x, b.z), q) < 1e-5f &&
                                 glm::distance(glm::vec2(a.x, a.z), next) < 1e-5f);
                }
                EXPECT_TRUE(corner[0] && corner[1]) << c.name << ": a point off the outline";
                if (!onOutline)
                    inner += glm::distance(a, b) * 0.5;  // each inner edge is met twice
            }
        }
        // A polygon of n points splits into n - 2 triangles when no point is added, so 20 points
        // give 18. A fan from the centre would need 20.
        EXPECT_EQ(caps, c.points - 2) << c.name;
        double outlineArea = 0.0, fan = 0.0;
        glm::vec2 centre(0.0f);
        for (const glm::vec2& q : c.outline.points)
            centre += q / static_cast<float>(c.outline.points.size());
        for (std::size_t i = 0; i < c.outline.points.size(); ++i) {
            const glm::vec2 a = c.outline.points[i], b = c.outline.points[(i + 1) % c.outline.points.size()];
            // The shoelace formula: half the sum of these cross terms is the area of the polygon,
            // with a sign that depends on the direction of the outline, hence the abs() below.
            outlineArea += (a.x * b.y - b.x * a.y) * 0.5;
            fan += glm::distance(a, centre);
        }
        // Equal areas together with the right number of triangles rule out gaps and overlaps that
        // would not show in the count alone.
        EXPECT_NEAR(area, std::abs(outlineArea), 1e-5) << c.name;
        // For the square with sides of 1 the only inner edge is the diagonal, 1.41 long, against
        // four spokes of 0.71 in a fan. That is a share of 0.5, below the allowed 0.75.
        EXPECT_LT(inner, fan * c.fanShare) << c.name << ": inner edges " << inner << " against " << fan;
    }
}

TEST(MeshBuilder, TransformAndColourApplyToWhatFollows) {
    Mesh m;
    MeshBuilder b(m);
    b.color({1, 0, 0, 1}).box({0, 0, 0}, {1, 1, 1});
    // The vertex count so far is the index at which the second box begins.
    const std::size_t first = m.vertices.size();
    glm::mat4 shift(1.0f);
    // The last column of the matrix holds the translation, here 10 along x. The second box, half a
    // unit to each side, therefore ends at 10.5.
    shift[3] = {10, 0, 0, 1};
    b.transform(shift).color({0, 0, 1, 1}).box({0, 0, 0}, {1, 1, 1});
    EXPECT_EQ(m.vertices[0].color, glm::vec4(1, 0, 0, 1));
    EXPECT_EQ(m.vertices[first].color, glm::vec4(0, 0, 1, 1));
    EXPECT_NEAR(m.boundsMax().x, 10.5f, 1e-5f);

    Mesh joined;
    joined.append(m);
    joined.append(m);
    EXPECT_EQ(joined.vertices.size(), 2 * m.vertices.size());
    // Indices count from the start of the whole mesh, so append() has to raise those of the second
    // copy by the vertices already there. Otherwise they would point back into the first copy.
    EXPECT_EQ(joined.indices[m.indices.size()], m.indices[0] + m.vertices.size());
}

}  // namespace
}  // namespace engine
