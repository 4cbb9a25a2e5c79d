#pragma once
// Small procedural modelling kit: soft boxes, extruded outlines with a bevelled top, cylinders,
// spheres, tori and flat quads, each appended to a Mesh under a transform and with a vertex colour
// (which multiplies the object's "_Color" when drawn). Shapes are closed and face outwards.
#include <glm/mat4x4.hpp>
#include <glm/vec2.hpp>
#include <glm/vec3.hpp>
#include <glm/vec4.hpp>

#include <array>
#include <vector>

#include "engine/render/Mesh.h"

namespace engine {

// A convex outline in the x-z plane, counter-clockwise seen from above (+y), with the outward normal
// of each point; sharp points take the normals of their two edges instead.
struct Outline {
    std::vector<glm::vec2> points;
    std::vector<glm::vec2> normals;
    std::vector<bool> smooth;

    // A rectangle of half extents (hx, hz) with each corner rounded by its own radius, in the order
    // (+x,+z), (-x,+z), (-x,-z), (+x,-z); radius 0 keeps the corner square.
    static Outline roundedRect(float hx, float hz, const std::array<float, 4>& radii,
                               int segmentsPerCorner = 6);
    static Outline circle(float radius, int segments = 24);
    // The outline moved inwards by `d` along its normals (shrinks a rounded rectangle's radii).
    Outline inset(float d) const;
};

class MeshBuilder {
  public:
    explicit MeshBuilder(Mesh& mesh) : mesh_(mesh) {}

    MeshBuilder& transform(const glm::mat4& m);
    MeshBuilder& color(const glm::vec4& c) {
        color_ = c;
        return *this;
    }
    // Extrusions (and rounded boxes) from then on leave out their bottom faces: for models that
    // stand on something and are only ever seen from above, where those faces never show.
    MeshBuilder& openBottoms(bool open) {
        openBottoms_ = open;
        return *this;
    }

    // A prism of the outline from y0 to y1 whose top edge is bevelled by `bevel` (in and down).
    // The top face takes `topColor` when given a non-negative alpha, else the current colour.
    void extrude(const Outline& outline, float y0, float y1, float bevel,
                 glm::vec4 topColor = glm::vec4(-1.0f));
    void box(const glm::vec3& centre, const glm::vec3& size);
    void roundedBox(const glm::vec3& centre, const glm::vec3& size, float radius, float bevel,
                    int segmentsPerCorner = 6);
    // A flat disc facing +y.
    void disc(const glm::vec3& centre, float radius, int segments = 20);
    // Along +y from `base`; radii at the bottom and top; caps closed unless told otherwise.
    void cylinder(const glm::vec3& base, float radiusBottom, float radiusTop, float height, int segments = 20,
                  bool capBottom = true, bool capTop = true);
    void sphere(const glm::vec3& centre, const glm::vec3& radii, int rings = 10, int segments = 16);
    // A torus in the x-z plane around `centre`, from angle a0 to a1 (radians, 0 = +x, towards +z).
    void torus(const glm::vec3& centre, float majorRadius, float minorRadius, float a0, float a1,
               int segments = 24, int sides = 10);
    // A flat quad from four corners (counter-clockwise seen from its front), normal towards the front.
    void quad(const glm::vec3& a, const glm::vec3& b, const glm::vec3& c, const glm::vec3& d);

  private:
    std::uint32_t vertex(const glm::vec3& p, const glm::vec3& n, const glm::vec4& c,
                         glm::vec2 uv = glm::vec2(0.0f));
    void triangle(std::uint32_t a, std::uint32_t b, std::uint32_t c);
    // A flat face over a convex outline (counter-clockwise seen from +y) whose vertices are `ring`,
    // facing +y when `up`, else -y.
    void cap(const std::vector<glm::vec2>& outline, const std::vector<std::uint32_t>& ring, bool up);

    Mesh& mesh_;
    glm::mat4 xf_{1.0f};
    glm::mat3 nxf_{1.0f};
    bool mirrors_ = false;
    glm::vec4 color_{1.0f};
    bool openBottoms_ = false;
};

}  // namespace engine
