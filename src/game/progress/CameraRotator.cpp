#include "game/progress/CameraRotator.h"

#include "engine/core/Object.h"

namespace Quillory {

void CameraRotator::update(float dt) {
    // Adding to the Euler y angle is a turn about the world's up axis applied outside the rest.
    engine::Object& node = object();
    node.setRotation(engine::eulerToQuat({0.0f, DegreesPerSecond * dt, 0.0f}) * node.rotation());
}

}  // namespace Quillory
