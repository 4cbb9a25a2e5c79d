/*
 * Builds the tool meshes from simple solids with a MeshBuilder, colouring each part as it is
 * added. Each make function fills a local Mesh and passes it through named, which moves it into
 * shared ownership. The public accessors hold the results in function-local statics, so a mesh is
 * built on its first request and the same pointer is returned afterwards. Part positions are
 * relative to the pivots that the callers rely on, so shifting parts also shifts how a tool sits
 * and turns.
 */
#include "game/art/ToolModels.h"

#include <glm/gtc/constants.hpp>
#include <glm/gtc/matrix_transform.hpp>

#include <cmath>

#include "engine/render/MeshBuilder.h"

namespace Quillory {

using engine::Mesh;
using engine::MeshBuilder;
using engine::MeshPtr;

namespace {

const glm::vec4 kSteel{0.78f, 0.81f, 0.86f, 1.0f};
const glm::vec4 kDarkSteel{0.45f, 0.48f, 0.54f, 1.0f};
const glm::vec4 kOrange{0.98f, 0.55f, 0.16f, 1.0f};
const glm::vec4 kWood{0.72f, 0.47f, 0.27f, 1.0f};
const glm::vec4 kGold{0.99f, 0.79f, 0.26f, 1.0f};
const glm::vec4 kIce{0.55f, 0.86f, 0.99f, 1.0f};
const glm::vec4 kWhite{0.97f, 0.98f, 1.0f, 1.0f};
const glm::vec4 kRed{0.92f, 0.22f, 0.24f, 1.0f};

// Takes over the mesh's contents, so the caller's local Mesh must not be used after this.
MeshPtr named(Mesh&& m, const char* name) {
    auto out = std::make_shared<Mesh>(std::move(m));
    out->name = name;
    return out;
}

// A turn that lays the builder's x-z shapes (cylinders along y, tori in x-z) into another plane.
glm::mat4 turn(float degrees, glm::vec3 axis, glm::vec3 at = glm::vec3(0.0f)) {
    // The translation is the outer factor: a shape is turned about its own origin first and then
    // moved to at.
    return glm::rotate(glm::translate(glm::mat4(1.0f), at), glm::radians(degrees), axis);
}

MeshPtr makeSawBlade() {
    Mesh m;
    MeshBuilder b(m);
    // Lying along x: cylinder axis turned from y to x.
    b.transform(turn(-90.0f, {0, 0, 1})).color(kSteel).cylinder({0, -0.025f, 0}, 0.42f, 0.42f, 0.05f, 32);
    // Still under the turn set above. At 0.07 thick against the blade's 0.05, the hub stands out
    // by 0.01 on both sides; both are centred on the pivot so the blade spins without wobbling.
    b.color(kDarkSteel).cylinder({0, -0.035f, 0}, 0.1f, 0.1f, 0.07f, 16);
    const int teeth = 18;
    for (int i = 0; i < teeth; ++i) {
        const float a = glm::two_pi<float>() * static_cast<float>(i) / teeth;
        // The rotation about y acts first, spreading the teeth around the cylinder's own axis in
        // steps of 20 degrees, and the turn then lays them into the blade's plane. Swapping the
        // two would move the teeth out of that plane. Their centres at 0.45 lie beyond the blade's
        // 0.42 radius.
        glm::mat4 t = glm::rotate(turn(-90.0f, {0, 0, 1}), a, glm::vec3(0, 1, 0));
        b.transform(t).color(kSteel).box({0.45f, 0.0f, 0.0f}, {0.1f, 0.04f, 0.08f});
    }
    return named(std::move(m), "SawBlade");
}

// The hub sits at the origin, where the blade also has its centre, so both meshes line up under
// the same placement. The arm spans y = 0 to 0.5 and ties the hub to the back.
MeshPtr makeSawBody() {
    Mesh m;
    MeshBuilder b(m);
    b.color(kDarkSteel)
        .roundedBox({0.0f, 0.5f, 0.0f}, {0.12f, 0.12f, 1.1f}, 0.05f, 0.02f);  // the back over the blade
    b.color(kDarkSteel).roundedBox({0.0f, 0.0f, 0.0f}, {0.14f, 0.14f, 0.14f}, 0.05f, 0.02f);  // the hub
    b.color(kDarkSteel)
        .roundedBox({0.0f, 0.25f, 0.0f}, {0.08f, 0.5f, 0.08f}, 0.03f, 0.01f);               // arm to the hub
    b.color(kOrange).roundedBox({0.0f, 0.72f, -0.62f}, {0.2f, 0.5f, 0.34f}, 0.1f, 0.04f);   // handle
    b.color(kOrange).roundedBox({0.0f, 0.62f, 0.45f}, {0.18f, 0.18f, 0.3f}, 0.08f, 0.03f);  // front grip
    return named(std::move(m), "SawBody");
}

MeshPtr makeHammer() {
    Mesh m;
    MeshBuilder b(m);
    // The handle ends at y = 0.95, inside the head, which spans 0.85 to 1.15, so no gap shows.
    b.color(kWood).cylinder({0, 0, 0}, 0.07f, 0.06f, 0.95f, 16);
    b.color(kDarkSteel).cylinder({0, 0.0f, 0}, 0.085f, 0.085f, 0.18f, 16);  // grip ring
    b.color(kSteel).roundedBox({0.0f, 1.0f, 0.0f}, {0.62f, 0.3f, 0.3f}, 0.08f, 0.04f);
    // The end plates are slightly larger than the head, 0.34 against 0.3, so they stand out as a
    // rim.
    b.color(kDarkSteel).roundedBox({0.34f, 1.0f, 0.0f}, {0.08f, 0.34f, 0.34f}, 0.06f, 0.02f);
    b.color(kDarkSteel).roundedBox({-0.34f, 1.0f, 0.0f}, {0.08f, 0.34f, 0.34f}, 0.06f, 0.02f);
    return named(std::move(m), "Hammer");
}

MeshPtr makeKey() {
    Mesh m;
    MeshBuilder b(m);
    // The bow: a ring standing in the x-y plane.
    b.transform(turn(90.0f, {1, 0, 0}, {0, 0.45f, 0}))
        .color(kGold)
        .torus({0, 0, 0}, 0.22f, 0.07f, 0.0f, glm::two_pi<float>(), 28, 10);
    // Going back to the identity drops the bow's turn, so the shaft stands along y. It runs from
    // -0.55 to 0.25 and enters the ring, whose centre line is lowest at 0.45 - 0.22 = 0.23.
    b.transform(glm::mat4(1.0f)).color(kGold).cylinder({0, -0.55f, 0}, 0.055f, 0.055f, 0.8f, 14);
    b.color(kGold).roundedBox({0.1f, -0.45f, 0.0f}, {0.18f, 0.09f, 0.08f}, 0.02f, 0.01f);
    b.color(kGold).roundedBox({0.08f, -0.28f, 0.0f}, {0.14f, 0.08f, 0.08f}, 0.02f, 0.01f);
    // A flattened ball over the place where shaft and ring meet.
    b.color(kGold).sphere({0, 0.25f, 0}, {0.08f, 0.05f, 0.08f}, 6, 12);
    return named(std::move(m), "Key");
}

MeshPtr makeCooler() {
    Mesh m;
    MeshBuilder b(m);
    b.color(kIce).cylinder({0, 0, 0}, 0.24f, 0.24f, 0.7f, 24);
    // The parts are stacked by height: the canister ends at 0.7, this tapering shoulder at 0.8 and
    // the neck at 0.9. Changing one height means moving the parts above it.
    b.color(kWhite).cylinder({0, 0.7f, 0}, 0.24f, 0.16f, 0.1f, 24);
    b.color(kWhite).cylinder({0, 0.8f, 0}, 0.07f, 0.07f, 0.1f, 12);
    b.color(kDarkSteel).roundedBox({0.0f, 0.88f, 0.08f}, {0.1f, 0.08f, 0.22f}, 0.03f, 0.01f);  // nozzle, +z
    // Slightly wider than the canister, 0.245 against 0.24, so the band lies in front of the wall
    // instead of in the same surface.
    b.color(kWhite).cylinder({0, 0.3f, 0}, 0.245f, 0.245f, 0.12f, 24);  // a band for the label
    // A snowflake mark on the band's front.
    for (int i = 0; i < 3; ++i) {
        // The centre is the band's mid-height, 0.3 + 0.06, and just in front of its surface at z =
        // 0.25. Three bars 60 degrees apart make six arms.
        const glm::mat4 t = glm::rotate(glm::translate(glm::mat4(1.0f), {0.0f, 0.36f, 0.25f}),
                                        glm::radians(60.0f * static_cast<float>(i)), glm::vec3(0, 0, 1));
        b.transform(t).color(kIce).box({0, 0, 0}, {0.02f, 0.1f, 0.01f});
    }
    return named(std::move(m), "Cooler");
}

MeshPtr makeMagnet() {
    Mesh m;
    MeshBuilder b(m);
    // The bend: half a ring in the x-y plane, open downwards.
    b.transform(turn(90.0f, {1, 0, 0}))
        .color(kRed)
        .torus({0, 0, 0}, 0.3f, 0.12f, glm::pi<float>(), glm::two_pi<float>(), 20, 12);
    b.transform(glm::mat4(1.0f));
    // The legs stand at the bend's radius, 0.3, with the same 0.12 thickness, and their tops at y
    // = 0 meet its ends. The steel poles carry on from -0.35 down to -0.55.
    for (float x : {-0.3f, 0.3f}) {
        b.color(kRed).cylinder({x, -0.35f, 0}, 0.12f, 0.12f, 0.35f, 16, false, false);
        b.color(kSteel).cylinder({x, -0.55f, 0}, 0.125f, 0.125f, 0.2f, 16);
    }
    return named(std::move(m), "Magnet");
}

}  // namespace

MeshPtr ToolModels::sawBody() {
    static const MeshPtr mesh = makeSawBody();
    return mesh;
}
MeshPtr ToolModels::sawBlade() {
    static const MeshPtr mesh = makeSawBlade();
    return mesh;
}
MeshPtr ToolModels::hammer() {
    static const MeshPtr mesh = makeHammer();
    return mesh;
}
MeshPtr ToolModels::key() {
    static const MeshPtr mesh = makeKey();
    return mesh;
}
MeshPtr ToolModels::cooler() {
    static const MeshPtr mesh = makeCooler();
    return mesh;
}
MeshPtr ToolModels::magnet() {
    static const MeshPtr mesh = makeMagnet();
    return mesh;
}

}  // namespace Quillory
