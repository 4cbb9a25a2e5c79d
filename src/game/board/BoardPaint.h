#pragma once
// Colours a board renderer (block, cup, door) with the colour table entry of a puzzle colour: the
// entry goes into the play controller's shared property block under "_Color" and the renderer takes
// a copy, so every board object keeps one shared material. Without a play controller a block of
// this class's own serves.
#include "engine/render/Material.h"
#include "game/board/PuzzleColor.h"

namespace engine {
class MeshRenderer;
}

namespace Quillory {

class BoardPaint {
  public:
    // An absent renderer is ignored.
    static void Apply(engine::MeshRenderer* renderer, PuzzleColor color);
    // The one white lit material of the default board templates, made on first use.
    static const engine::MaterialPtr& SharedMaterial();
};

}  // namespace Quillory
