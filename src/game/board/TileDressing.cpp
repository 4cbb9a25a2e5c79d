#include "game/board/TileDressing.h"

#include "engine/core/Object.h"
#include "engine/render/MeshRenderer.h"
#include "game/art/ArtPalette.h"
#include "game/art/BoardModels.h"
#include "game/board/TileController.h"

namespace Quillory {

namespace {

// Hangs a model under a part placed at the cell's edge so that the model, made around the cell's
// centre for the top (+z) side, turns about the centre to the part's side.
void dress(const engine::Ref<engine::Object>& part, const engine::MeshPtr& mesh,
           const engine::MaterialPtr& material, float turnDegrees, engine::World& world) {
    if (!part)
        return;
    engine::Object* model = world.createObject("Model", part.get());
    model->setLocalPosition(-part->localPosition());
    model->setLocalEulerAngles({0.0f, turnDegrees, 0.0f});
    model->addComponent<engine::MeshRenderer>(mesh, material);
}

}  // namespace

TileController* TileDressing::BuildTemplate(engine::World& world) {
    // The floor and its border draw after the blocks, cups and doors that stand on them.
    auto underfoot = [](const char* name, const glm::vec4& color) {
        engine::MaterialPtr m = engine::Material::create(name, engine::Shading::Lit, color);
        m->renderQueue = 1;
        return m;
    };
    static const engine::MaterialPtr floor = underfoot("Tile", ArtPalette::tile());
    static const engine::MaterialPtr edge = underfoot("Border", ArtPalette::border());
    TileController* tile = TileController::BuildTemplate(world);
    dress(tile->tileRoot, BoardModels::tile(), floor, 0.0f, world);
    dress(tile->topBorder, BoardModels::tileBorder(), edge, 0.0f, world);
    dress(tile->rightBorder, BoardModels::tileBorder(), edge, 90.0f, world);
    dress(tile->bottomBorder, BoardModels::tileBorder(), edge, 180.0f, world);
    dress(tile->leftBorder, BoardModels::tileBorder(), edge, 270.0f, world);
    dress(tile->topRightCorner, BoardModels::tileCorner(), edge, 0.0f, world);
    dress(tile->bottomRightCorner, BoardModels::tileCorner(), edge, 90.0f, world);
    dress(tile->bottomLeftCorner, BoardModels::tileCorner(), edge, 180.0f, world);
    dress(tile->topLeftCorner, BoardModels::tileCorner(), edge, 270.0f, world);
    return tile;
}

}  // namespace Quillory
