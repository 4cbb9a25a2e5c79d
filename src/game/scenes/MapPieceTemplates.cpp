#include "game/scenes/MapPieceTemplates.h"

#include <glm/gtc/matrix_transform.hpp>

#include <string>

#include "engine/core/World.h"
#include "engine/physics/Collider.h"
#include "engine/render/Material.h"
#include "engine/render/MeshBuilder.h"
#include "engine/render/MeshRenderer.h"
#include "engine/ui/Properties.h"
#include "game/art/ColorSymbols.h"
#include "game/scenes/MapItemController.h"
#include "game/views/LevelItemController.h"

namespace Quillory {

namespace {

glm::vec4 Hex(const char* hex) {
    return engine::ui::props::parseHexColor(hex).value_or(glm::vec4(1.0f));
}

engine::MaterialPtr LitMaterial() {
    static const engine::MaterialPtr m = engine::Material::create("MapLit", engine::Shading::Lit);
    return m;
}

// The dot's visual lies in its local x-y plane, turned flat by its parent and scaled by 0.01 in x and
// y; its models are written in plain world units (y up) and mapped to that frame here.
glm::mat4 DotFrame() {
    glm::mat4 m(0.0f);
    m[0] = {100.0f, 0.0f, 0.0f, 0.0f};
    m[1] = {0.0f, 0.0f, -1.0f, 0.0f};
    m[2] = {0.0f, 100.0f, 0.0f, 0.0f};
    m[3] = {0.0f, 0.0f, 0.0f, 1.0f};
    return m;
}

engine::MeshPtr DiscMesh(bool active) {
    static engine::MeshPtr meshes[2];
    auto& slot = meshes[active ? 1 : 0];
    if (slot)
        return slot;
    auto mesh = std::make_shared<engine::Mesh>();
    mesh->name = active ? "LevelDotActive" : "LevelDotLocked";
    engine::MeshBuilder b(*mesh);
    // A map holds dozens of dots a few dozen pixels wide: sixteen sides read as round as more,
    // and they lie on the ground, seen from above only.
    b.transform(DotFrame()).openBottoms(true);
    b.color(active ? Hex("#FFFFFF") : Hex("#A7B0BC"));
    b.extrude(engine::Outline::circle(0.62f, 16), 0.0f, 0.12f, 0.03f);
    b.color(active ? Hex("#FFC83D") : Hex("#7F8A98"));
    b.extrude(engine::Outline::circle(0.5f, 16), 0.12f, 0.22f, 0.04f);
    slot = mesh;
    return slot;
}

engine::MeshPtr StarMesh() {
    // The aid's five-pointed star with a white face over its dark rim, tinted by the star's colour
    // (gold when earned, a pale silver when not), 0.3 of a unit across, raised a little over
    // the dot and mapped into the dot's frame.
    static engine::MeshPtr mesh = [] {
        auto m = std::make_shared<engine::Mesh>(*ColorSymbols::mesh(ColorSymbols::starIndex));
        m->name = "LevelDotStar";
        const glm::mat4 place = DotFrame() * glm::translate(glm::mat4(1.0f), {0.0f, 0.1f, 0.0f}) *
                                glm::scale(glm::mat4(1.0f), glm::vec3(0.3f));
        const glm::mat3 normals = glm::transpose(glm::inverse(glm::mat3(place)));
        for (engine::Vertex& v : m->vertices) {
            if (v.color.x > 0.5f)
                v.color = glm::vec4(1.0f);
            v.position = glm::vec3(place * glm::vec4(v.position, 1.0f));
            v.normal = glm::normalize(normals * v.normal);
        }
        return m;
    }();
    return mesh;
}

engine::MeshPtr LineMesh() {
    static engine::MeshPtr mesh = [] {
        auto m = std::make_shared<engine::Mesh>();
        m->name = "LevelPathLine";
        engine::MeshBuilder b(*m);
        b.color(Hex("#F6E7C1"));
        b.box({0.0f, 0.02f, 0.5f}, {0.22f, 0.04f, 1.0f});
        return m;
    }();
    return mesh;
}

engine::Object* Renderer(engine::World& world, const char* name, engine::Object* parent,
                         engine::MeshPtr mesh) {
    engine::Object* o = world.createObject(name, parent);
    o->addComponent<engine::MeshRenderer>(std::move(mesh), LitMaterial());
    return o;
}

}  // namespace

engine::Object* MapPieceTemplates::MapPiece(engine::Object& parent, int variant) {
    engine::World& world = parent.world();
    variant = ((variant % PieceVariants) + PieceVariants) % PieceVariants;
    engine::Object* piece = world.createObject("MapPiece", &parent);
    engine::Object* ground = Renderer(world, "Ground", piece, MapModels::mapPiece(variant));
    auto* item = piece->addComponent<MapItemController>();
    item->mapSprite = ground->getComponent<engine::MeshRenderer>();
    item->dotTemplate = [](engine::Object& p) { return LevelDot(p); };
    return piece;
}

engine::Object* MapPieceTemplates::LevelDot(engine::Object& parent) {
    engine::World& world = parent.world();
    engine::Object* dot = world.createObject("LevelItem", &parent);
    engine::Object* visual = world.createObject("Visual", dot);
    visual->setLocalEulerAngles({90.0f, 0.0f, 0.0f});
    visual->setLocalScale({0.01f, 0.01f, 1.0f});
    Renderer(world, "Active", visual, DiscMesh(true));
    Renderer(world, "Disable", visual, DiscMesh(false));
    // The stars crown the dot's upper rim, so they stay clear of the next dot along the path.
    const std::pair<const char*, glm::vec3> stars[] = {{"LeftStar", {-0.42f, 0.25f, 0.42f}},
                                                       {"CenterStar", {0.0f, 0.3f, 0.56f}},
                                                       {"RightStar", {0.42f, 0.25f, 0.42f}}};
    for (const auto& [name, at] : stars) {
        engine::Object* star = Renderer(world, name, visual, StarMesh());
        // Local frame of the visual: x, z * 100 and -y (see DotFrame).
        star->setLocalPosition({at.x * 100.0f, at.z * 100.0f, -at.y});
    }
    Renderer(world, "Line", dot, LineMesh());
    auto* hit = dot->addComponent<engine::SphereCollider>();
    hit->radius = 0.7f;
    auto* item = dot->addComponent<LevelItemController>();
    item->activeColor = Hex("#FFD43B");
    item->disableColor = Hex("#DCDDEB");
    return dot;
}

}  // namespace Quillory
