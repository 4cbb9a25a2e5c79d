#pragma once
// Keeps its node turning about the world's vertical axis at 10 degrees per second, in the negative
// direction (world +x towards +z).
#include "engine/core/Component.h"

namespace Quillory {

class CameraRotator : public engine::Component {
  public:
    static constexpr float DegreesPerSecond = -10.0f;

  protected:
    void update(float dt) override;
};

}  // namespace Quillory
