/*
 * Paints a renderer in three steps: look up the colour, write it over the last one in a reused
 * property block, and hand that block to the renderer. Reusing one block works only because the
 * renderer keeps its own copy.
 */
#include "game/board/BoardPaint.h"

#include "engine/render/MeshRenderer.h"
#include "game/board/BoardColors.h"
#include "game/board/GridManager.h"
#include "game/board/IBoardHost.h"

namespace Quillory {

void BoardPaint::Apply(engine::MeshRenderer* renderer, PuzzleColor color) {
    if (!renderer)
        return;
    static engine::MaterialPropertyBlock fallback;
    IBoardHost* play = GridManager::CurrentHost();
    engine::MaterialPropertyBlock& block = play ? play->MPB() : fallback;
    block.setColor("_Color", BoardColors::GetColor(color));
    renderer->setPropertyBlock(block);
}

const engine::MaterialPtr& BoardPaint::SharedMaterial() {
    static const engine::MaterialPtr material = engine::Material::create("BoardColour", engine::Shading::Lit);
    return material;
}

}  // namespace Quillory
