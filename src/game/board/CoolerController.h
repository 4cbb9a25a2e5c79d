#pragma once
// The cooler tool's animated object, taken from the cooler pool when the cooler is used on a
// decaying block and freed (deactivated) at the end of its animation.
//
// The board manager places the cooler at the tapped block and runs CRCoolerAnim as its own routine.
#include <functional>

#include <glm/gtc/quaternion.hpp>
#include <glm/vec3.hpp>

#include "engine/core/Component.h"
#include "engine/core/Object.h"
#include "engine/core/Ref.h"
#include "engine/core/Routine.h"
#include "engine/render/ParticleEmitter.h"
#include "game/board/ToolCurve.h"

namespace engine {
class World;
}

namespace Quillory {

class CoolerController : public engine::Component {
  public:
    // Configured on the template.
    ToolCurve animationCurve = ToolCurveDefault;
    engine::Ref<engine::Object> coolerTrans;        // the moving body; the cooler's own object when unset
    engine::Ref<engine::ParticleEmitter> particle;  // the spray

    // The body's world position and local rotation before the animation, restored at its end.
    glm::vec3 initialPosition{0.0f};
    glm::quat initialRotation{1.0f, 0.0f, 0.0f, 0.0f};

    // The spraying: the body turns to (-20, -70, 0) degrees (0.3 s), holds (0.15 s) and tips from
    // the cooler's own local rotation to (40, -70, 0) (0.2 s); the spray plays for 1 s and callback
    // (optional) is the moment the block cools off, 1.65 s after the start; then the body's pose is
    // restored and the cooler put away.
    engine::Routine CRCoolerAnim(std::function<void()> callback);

    // The default template: the cooler beside the block, its nozzle towards it, the spray there.
    static CoolerController* BuildTemplate(engine::World& world);

  private:
    engine::Object* Body() { return coolerTrans ? coolerTrans.get() : &object(); }
};

}  // namespace Quillory
