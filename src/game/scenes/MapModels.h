#pragma once
// The level map's models, made in code: the map pieces (a grass slab with trees, in two shades that
// alternate along the strip) and the level dot with its two looks, three stars and path line.
#include "engine/render/Mesh.h"

namespace engine {
class Object;
}

namespace Quillory {

class MapModels {
  public:
    static constexpr float PieceLength = 10.0f;
    static constexpr int PieceVariants = 2;

    // A map piece with its MapItemController (dots from LevelDot) under `parent`.
    static engine::Object* MapPiece(engine::Object& parent, int variant);
    // A level dot with its LevelItemController and hit volume under `parent`.
    static engine::Object* LevelDot(engine::Object& parent);
};

}  // namespace Quillory
