#pragma once
// The hammer tool's animated object, taken from the hammer pool when the hammer is used on a frozen
// block and freed (deactivated) at the end of its animation.
//
// The board manager places the hammer at the tapped block and runs CRHammerAnim as its own routine.
#include <functional>

#include <glm/gtc/quaternion.hpp>
#include <glm/vec3.hpp>

#include "engine/core/Component.h"
#include "engine/core/Object.h"
#include "engine/core/Ref.h"
#include "engine/core/Routine.h"
#include "game/board/ToolCurve.h"

namespace engine {
class World;
}

namespace Quillory {

class HammerController : public engine::Component {
  public:
    // Configured on the template.
    ToolCurve animationCurve = ToolCurveDefault;
    engine::Ref<engine::Object> hammerTrans;  // the moving body; the hammer's own object when unset

    // The body's world pose before the animation, restored at its end.
    glm::vec3 initialPosition{0.0f};
    glm::quat initialRotation{1.0f, 0.0f, 0.0f, 0.0f};

    // The blow: the body winds up to (-20, -35, 0) degrees (0.3 s), holds (0.15 s) and swings from
    // the hammer's own rotation down to (90, -35, 0) (0.2 s); callback (optional) is the moment of
    // impact, 0.65 s after the start; then the body's pose is restored and the hammer put away.
    engine::Routine CRHammerAnim(std::function<void()> callback);

    // The default template: the hammer model on a body placed so that its head lands on the block.
    static HammerController* BuildTemplate(engine::World& world);

  private:
    engine::Object* Body() { return hammerTrans ? hammerTrans.get() : &object(); }
};

}  // namespace Quillory
