#pragma once
// The level map's templates: a map piece (one of the art's grassy strip pieces with its
// MapItemController) and the level dot with its two looks, three stars, path line and hit volume.
#include "game/art/MapModels.h"

namespace engine {
class Object;
}

namespace Quillory {

class MapPieceTemplates {
  public:
    static constexpr float PieceLength = MapModels::pieceLength;
    static constexpr int PieceVariants = MapModels::variantCount;

    // A map piece with its MapItemController (dots from LevelDot) under `parent`.
    static engine::Object* MapPiece(engine::Object& parent, int variant);
    // A level dot with its LevelItemController and hit volume under `parent`.
    static engine::Object* LevelDot(engine::Object& parent);
};

}  // namespace Quillory
