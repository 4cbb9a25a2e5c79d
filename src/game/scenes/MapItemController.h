#pragma once
// One piece of the level map's strip: its picture (whose length along z sets where the next piece
// goes) and the dots of its levels, laid along one swing of the winding path.
#include <functional>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Ref.h"

#include <glm/vec3.hpp>

#include "engine/render/MeshRenderer.h"
#include "game/views/LevelItemController.h"

namespace Quillory {

class MapItemController : public engine::Component {
  public:
    // Makes one dot under the given piece (the dot template).
    using DotTemplate = std::function<engine::Object*(engine::Object& parent)>;

    engine::Ref<engine::MeshRenderer> mapSprite;
    DotTemplate dotTemplate;
    std::vector<engine::Ref<LevelItemController>> levelItems;

    // Creates a dot for each level: the k-th of n at a = k / (n - 1) (0 when n < 2), at local
    // x = 2 sin(pi a), z = -d L + a (0.4 L + d L), with d = 0.2 on the piece that starts at level 1
    // and 0.4 on every other piece.
    void OnInit(const std::vector<std::int32_t>& levels);
    // The first dot with that level, or absent.
    LevelItemController* FindLevelItem(std::int32_t level) const;
    // The size of the picture's bounds along z (0 without a picture).
    float Length() const;

    // Where OnInit puts the k-th of n dots on a piece of length L, in the piece's local space.
    static glm::vec3 DotLocalPosition(int k, int n, float length, bool firstPiece);
};

}  // namespace Quillory
