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
    static const engine::MaterialPtr floor =
        engine::Material::create("Tile", engine::Shading::Lit, ArtPalette::tile());
    static const engine::MaterialPtr edge =
        engine::Material::create("Border", engine::Shading::Lit, ArtPalette::border());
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
