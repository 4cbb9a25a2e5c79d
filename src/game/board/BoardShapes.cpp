/*
 * Builds the default board meshes and their material on the first request and hands out references
 * to function-local statics. Callers therefore share one object per shape, and a change made to a
 * mesh through one of them shows wherever it is drawn.
 */
#include "game/board/BoardShapes.h"

#include "engine/render/MeshBuilder.h"

namespace Quillory {

namespace {

template <class Build>
engine::MeshPtr Make(const char* name, Build build) {
    // The builder holds a reference to this mesh and build fills it through that, so the mesh must
    // exist before the builder and is returned once build is done.
    auto mesh = std::make_shared<engine::Mesh>();
    mesh->name = name;
    engine::MeshBuilder b(*mesh);
    build(b);
    return mesh;
}

}  // namespace

const engine::MeshPtr& BoardShapes::BlockMesh() {
    static const engine::MeshPtr mesh = Make("Block", [](engine::MeshBuilder& b) {
        b.roundedBox({0.0f, 0.0f, 0.0f}, {0.92f, 0.5f, 0.92f}, 0.12f, 0.04f);
    });
    return mesh;
}

const engine::MeshPtr& BoardShapes::CupMesh() {
    static const engine::MeshPtr mesh = Make("Cup", [](engine::MeshBuilder& b) {
        b.cylinder({0.0f, 0.0f, 0.0f}, 0.12f, 0.16f, 0.3f, 16, true, false);
    });
    return mesh;
}

const engine::MeshPtr& BoardShapes::DoorMesh() {
    static const engine::MeshPtr mesh = Make("Door", [](engine::MeshBuilder& b) {
        // From the cell's centre out to its outer edge (local +z), low enough to drive a piece over.
        b.box({0.0f, 0.05f, 0.45f}, {0.9f, 0.1f, 0.1f});
    });
    return mesh;
}

const engine::MaterialPtr& BoardShapes::SharedMaterial() {
    static const engine::MaterialPtr material = engine::Material::create("Board");
    return material;
}

}  // namespace Quillory
