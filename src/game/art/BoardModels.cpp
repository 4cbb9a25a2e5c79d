#include "game/art/BoardModels.h"

#include <glm/gtc/constants.hpp>
#include <glm/gtc/matrix_transform.hpp>

#include <algorithm>
#include <cmath>

#include "engine/render/MeshBuilder.h"

namespace Quillory {

using engine::Mesh;
using engine::MeshBuilder;
using engine::MeshPtr;
using engine::Outline;

namespace {

constexpr float kHalf = 0.49f;  // half a block's side: a 0.02 seam between neighbours
constexpr float kRound = 0.2f;  // radius of a block's free outer corners
constexpr float kBottom = -0.22f;

glm::vec4 shade(float f) {
    return {f, f, f, 1.0f};
}

MeshPtr finish(Mesh&& m, const char* name) {
    auto out = std::make_shared<Mesh>(std::move(m));
    out->name = name;
    return out;
}

MeshPtr makeBlock(BoardModels::Shape shape) {
    // Corner radii in the order (+x,+z), (-x,+z), (-x,-z), (+x,-z).
    std::array<float, 4> radii{};
    switch (shape) {
        case BoardModels::Shape::Single:
            radii = {kRound, kRound, kRound, kRound};
            break;
        case BoardModels::Shape::Cap:  // open towards +z: the far (-z) corners are round
            radii = {0, 0, kRound, kRound};
            break;
        case BoardModels::Shape::Corner:  // joins +z and +x: only the outer (-x,-z) corner is round
            radii = {0, 0, kRound, 0};
            break;
        case BoardModels::Shape::Cross:
            radii = {0, 0, 0, 0};
            break;
    }
    Mesh m;
    MeshBuilder b(m);
    // Seen from above only, standing on the floor: no bottom faces. Four segments round a corner
    // as smoothly as six at the size a block takes on screen.
    b.openBottoms(true);
    // A darker foot under a bright bevelled body: the piece seems to sit on the floor.
    b.color(shade(0.62f))
        .extrude(Outline::roundedRect(kHalf - 0.02f, kHalf - 0.02f, radii, 4), kBottom, kBottom + 0.05f,
                 0.0f);
    b.color(shade(0.86f))
        .extrude(Outline::roundedRect(kHalf, kHalf, radii, 4), kBottom + 0.04f, BoardModels::blockTop, 0.05f,
                 shade(1.0f));
    const char* names[] = {"BlockCross", "BlockCorner", "BlockCap", "BlockSingle"};
    return finish(std::move(m), names[static_cast<int>(shape)]);
}

MeshPtr makeJoinedBlock(int joins) {
    auto joined = [joins](int bit) { return (joins & bit) != 0; };
    const bool pz = joined(1), px = joined(2), nz = joined(4), nx = joined(8);
    // A joined side reaches past the cell's edge by the top's bevel, so the flat top ends on the
    // edge itself and meets the neighbour's; the overhang lies hidden under the neighbour's top.
    constexpr float bevel = 0.05f;
    auto extent = [](bool j, float free) { return j ? 0.5f + bevel : free; };
    // Corner radii in the order (+x,+z), (-x,+z), (-x,-z), (+x,-z): round where both sides are free.
    const std::array<float, 4> radii = {!px && !pz ? kRound : 0.0f, !nx && !pz ? kRound : 0.0f,
                                        !nx && !nz ? kRound : 0.0f, !px && !nz ? kRound : 0.0f};
    Mesh m;
    MeshBuilder b(m);
    b.openBottoms(true);
    auto slab = [&](float free, float y0, float y1, float top, glm::vec4 sideColor, glm::vec4 topColor) {
        const float x0 = -extent(nx, free), x1 = extent(px, free);
        const float z0 = -extent(nz, free), z1 = extent(pz, free);
        b.transform(glm::translate(glm::mat4(1.0f), {(x0 + x1) * 0.5f, 0.0f, (z0 + z1) * 0.5f}));
        b.color(sideColor).extrude(Outline::roundedRect((x1 - x0) * 0.5f, (z1 - z0) * 0.5f, radii, 4), y0, y1,
                                   top, topColor);
    };
    slab(kHalf - 0.02f, kBottom, kBottom + 0.05f, 0.0f, shade(0.62f), glm::vec4(-1.0f));
    slab(kHalf, kBottom + 0.04f, BoardModels::blockTop, bevel, shade(0.86f), shade(1.0f));
    return finish(std::move(m), "BlockJoined");
}

MeshPtr makeCup() {
    Mesh m;
    MeshBuilder b(m);
    // Light on triangles: a board holds hundreds of cups, each a few pixels wide, where ten sides
    // read as round as sixteen. The foot stands on its block and the inside's wall hides behind the
    // rim, so neither has faces.
    b.color(shade(0.9f)).cylinder({0, 0, 0}, 0.095f, 0.125f, 0.2f, 10, false, false);
    b.color(shade(1.05f)).torus({0, 0.2f, 0}, 0.115f, 0.022f, 0.0f, glm::two_pi<float>(), 10, 4);
    b.color(shade(0.5f)).disc({0, 0.19f, 0}, 0.114f, 10);  // the inside
    return finish(std::move(m), "Cup");
}

MeshPtr makeTile() {
    Mesh m;
    MeshBuilder b(m);
    b.openBottoms(true)
        .color(shade(1.0f))
        .extrude(Outline::roundedRect(0.48f, 0.48f, {0.08f, 0.08f, 0.08f, 0.08f}, 2), -0.14f, 0.0f, 0.03f);
    return finish(std::move(m), "Tile");
}

MeshPtr makeBorder() {
    Mesh m;
    MeshBuilder b(m);
    glm::mat4 t = glm::translate(glm::mat4(1.0f), {0.0f, 0.0f, 0.56f});
    b.transform(t)
        .color(shade(1.0f))
        .extrude(Outline::roundedRect(0.5f, 0.07f, {0, 0, 0, 0}), -0.16f, 0.1f, 0.03f);
    return finish(std::move(m), "TileBorder");
}

MeshPtr makeCorner() {
    Mesh m;
    MeshBuilder b(m);
    glm::mat4 t = glm::translate(glm::mat4(1.0f), {0.56f, 0.0f, 0.56f});
    b.transform(t)
        .color(shade(1.0f))
        .extrude(Outline::roundedRect(0.07f, 0.07f, {0.07f, 0, 0, 0}, 5), -0.16f, 0.1f, 0.03f);
    return finish(std::move(m), "TileCorner");
}

MeshPtr makeDoor() {
    Mesh m;
    MeshBuilder b(m);
    // Small radii: two segments a corner are as round as six on screen; nothing shows from below.
    b.openBottoms(true);
    // The mat from the cell's centre to its outer edge, a shade darker than the door's colour.
    b.transform(glm::translate(glm::mat4(1.0f), {0.0f, 0.0f, 0.3f}));
    b.color(shade(0.72f))
        .extrude(Outline::roundedRect(0.44f, 0.32f, {0.06f, 0.06f, 0.06f, 0.06f}, 2), -0.02f, 0.04f, 0.015f);
    // The frame at the edge: two posts in the door's colour under a sign board that spans them,
    // higher than a block with its cups, so whatever stands on the door's cell or before it leaves
    // the sign, its arrows and its colour in sight from the camera. Leaving cups hop over the sign.
    b.transform(glm::mat4(1.0f)).color(shade(1.0f));
    constexpr float postTop = BoardModels::doorSignTop - BoardModels::doorSignThickness;
    for (float x : {-0.45f, 0.45f})
        b.roundedBox({x, postTop / 2.0f, 0.56f}, {0.12f, postTop, 0.14f}, 0.05f, 0.02f, 2);
    constexpr float inner = BoardModels::doorSignInner, outer = BoardModels::doorSignOuter;
    b.color(shade(1.08f))
        .roundedBox(
            {0.0f, BoardModels::doorSignTop - BoardModels::doorSignThickness / 2.0f, (inner + outer) / 2.0f},
            {1.02f, BoardModels::doorSignThickness, outer - inner}, 0.06f, 0.02f, 2);
    // A bright step across the threshold.
    b.color(shade(1.15f)).roundedBox({0.0f, 0.0f, 0.56f}, {0.8f, 0.06f, 0.12f}, 0.03f, 0.01f, 2);
    return finish(std::move(m), "Door");
}

std::shared_ptr<const engine::Image> makeArrow() {
    auto img = std::make_shared<engine::Image>();
    const int n = 64;
    img->width = img->height = n;
    img->rgba.assign(static_cast<std::size_t>(n * n * 4), 255);
    // A rounded chevron: distance to the polyline (-0.55,-0.25) -> (0,0.3) -> (0.55,-0.25).
    auto segDist = [](glm::vec2 p, glm::vec2 a, glm::vec2 c) {
        const glm::vec2 pa = p - a, ba = c - a;
        const float h = std::clamp(glm::dot(pa, ba) / glm::dot(ba, ba), 0.0f, 1.0f);
        return glm::length(pa - ba * h);
    };
    for (int y = 0; y < n; ++y)
        for (int x = 0; x < n; ++x) {
            // Picture rows run from the top; the arrow points to the top of the picture.
            const glm::vec2 p((x + 0.5f) / n * 2.0f - 1.0f, 1.0f - (y + 0.5f) / n * 2.0f);
            const float d = std::min(segDist(p, {-0.55f, -0.25f}, {0.0f, 0.3f}),
                                     segDist(p, {0.55f, -0.25f}, {0.0f, 0.3f}));
            const float a = std::clamp((0.2f - d) / 0.05f, 0.0f, 1.0f);
            img->rgba[static_cast<std::size_t>((y * n + x) * 4 + 3)] = static_cast<std::uint8_t>(a * 255.0f);
        }
    return img;
}

}  // namespace

MeshPtr BoardModels::joinedBlock(int joins) {
    static const std::array<MeshPtr, 16> meshes = [] {
        std::array<MeshPtr, 16> made;
        for (int j = 0; j < 16; ++j)
            made[static_cast<std::size_t>(j)] = makeJoinedBlock(j);
        return made;
    }();
    return meshes[static_cast<std::size_t>(joins & 15)];
}

MeshPtr BoardModels::block(Shape shape) {
    static const std::array<MeshPtr, 4> meshes = {makeBlock(Shape::Cross), makeBlock(Shape::Corner),
                                                  makeBlock(Shape::Cap), makeBlock(Shape::Single)};
    return meshes[static_cast<std::size_t>(shape)];
}

const std::array<glm::vec3, 4>& BoardModels::cupAnchors() {
    static const std::array<glm::vec3, 4> anchors = {{{-0.22f, blockTop, 0.22f},
                                                      {0.22f, blockTop, 0.22f},
                                                      {-0.22f, blockTop, -0.22f},
                                                      {0.22f, blockTop, -0.22f}}};
    return anchors;
}

MeshPtr BoardModels::cup() {
    static const MeshPtr mesh = makeCup();
    return mesh;
}

MeshPtr BoardModels::tile() {
    static const MeshPtr mesh = makeTile();
    return mesh;
}

MeshPtr BoardModels::tileBorder() {
    static const MeshPtr mesh = makeBorder();
    return mesh;
}

MeshPtr BoardModels::tileCorner() {
    static const MeshPtr mesh = makeCorner();
    return mesh;
}

MeshPtr BoardModels::door() {
    static const MeshPtr mesh = makeDoor();
    return mesh;
}

std::shared_ptr<const engine::Image> BoardModels::arrowSprite() {
    static const std::shared_ptr<const engine::Image> image = makeArrow();
    return image;
}

const std::array<glm::vec3, 3>& BoardModels::arrowPositions() {
    // On the sign board, one after the other outwards.
    constexpr float y = doorSignTop + 0.005f, step = (doorSignOuter - doorSignInner) / 3.0f;
    static const std::array<glm::vec3, 3> positions = {{{0, y, doorSignInner + step * 0.5f},
                                                        {0, y, doorSignInner + step * 1.5f},
                                                        {0, y, doorSignInner + step * 2.5f}}};
    return positions;
}

const std::array<std::vector<glm::vec3>, 4>& BoardModels::doorPaths() {
    // Out through the door, then away: straight on, off to the left, off to the right, up.
    static const std::array<std::vector<glm::vec3>, 4> paths = {{
        {{0, 0.6f, 1.0f}, {0, 0.7f, 2.6f}, {0, 1.2f, 7.0f}},
        {{0, 0.6f, 1.0f}, {-1.2f, 0.8f, 2.0f}, {-5.0f, 1.4f, 3.0f}},
        {{0, 0.6f, 1.0f}, {1.2f, 0.8f, 2.0f}, {5.0f, 1.4f, 3.0f}},
        {{0, 0.6f, 1.0f}, {0, 2.0f, 1.8f}, {0, 7.0f, 2.4f}},
    }};
    return paths;
}

}  // namespace Quillory
