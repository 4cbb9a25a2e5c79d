#pragma once
// The saw tool's animated object, taken from the saw pool when the saw is used on a block and freed
// (deactivated) at the end of its animation.
//
// The board manager places the saw at the tapped block and runs CRSawAnim as its own routine; the
// blade spin runs on the saw itself, so it ends when the saw is put away.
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

class SawController : public engine::Component {
  public:
    // Configured on the template.
    ToolCurve animationCurve = ToolCurveDefault;
    engine::Ref<engine::Object> sawTrans;    // the moving body; the saw's own object when unset
    engine::Ref<engine::Object> bladeTrans;  // spun about its local x while the saw is active
    engine::Ref<engine::ParticleEmitter> sparksParticle;

    // The body's world pose before the animation, restored at its end.
    glm::vec3 initialPosition{0.0f};
    glm::quat initialRotation{1.0f, 0.0f, 0.0f, 0.0f};

    // The cut: the body tilts back to -45 degrees about x (0.3 s), holds (0.15 s) and swings from
    // the saw's own rotation to upright (0.2 s); then middleCallback and the sparks, 2 s of cutting,
    // endCallback, the body's pose restored and the saw put away. Callbacks are optional.
    engine::Routine CRSawAnim(std::function<void()> middleCallback, std::function<void()> endCallback);

    // The default template: the saw body lifted over its pivot, the blade in it and the sparks.
    static SawController* BuildTemplate(engine::World& world);

  private:
    engine::Routine CRBladeAnim();
    engine::Object* Body() { return sawTrans ? sawTrans.get() : &object(); }
};

}  // namespace Quillory
