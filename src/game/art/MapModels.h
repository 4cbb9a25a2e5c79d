#pragma once
// The level map's models: strip pieces (a grassy island 8 wide and `pieceLength` long along z,
// centred on its origin, with trees and rocks that differ per variant) and the level dot (a round
// white token; colour it through "_Color" for locked, open and current levels).
#include "engine/render/Mesh.h"

namespace Quillory {

class MapModels {
  public:
    static constexpr float pieceLength = 10.0f;
    static constexpr int variantCount = 3;
    static engine::MeshPtr mapPiece(int variant);
    static engine::MeshPtr dot();
};

}  // namespace Quillory
