#pragma once
// One cup on a block, flying through a door when its piece leaves. Taken from the cup pool by the
// block build; free again when its block is discarded or its flight ends.
#include "engine/core/Component.h"

namespace Quillory {

class CupController : public engine::Component {
  public:
    float moveSpeed = 8.0f;  // world units per second along the path after the first hop
};

}  // namespace Quillory
