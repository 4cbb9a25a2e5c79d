#pragma once
// The key tool's animated object, taken from the key pool when the key is used on a locked block
// and freed (deactivated) at the end of its animation.
//
// The board manager places the key at the tapped block and runs CRKeyAnim as its own routine.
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

class KeyController : public engine::Component {
  public:
    // Configured on the template.
    ToolCurve animationCurve = ToolCurveDefault;
    engine::Ref<engine::Object> keyTrans;  // the moving body; the key's own object when unset
    engine::Ref<engine::ParticleEmitter> sparksParticle;

    // The body's local pose before the animation, restored at its end.
    glm::vec3 initialPosition{0.0f};
    glm::quat initialRotation{1.0f, 0.0f, 0.0f, 0.0f};

    // The unlocking: the body jumps 2 units up, waits 0.15 s and screws itself down to a local
    // height of 0.95 over 0.75 s, turning twice about the vertical; the unlock effect (and the
    // sparks) play 1 unit above the key, and 1 s later callback (optional) is the moment the lock
    // opens, 1.9 s after the start; then the body's pose is restored and the key put away.
    engine::Routine CRKeyAnim(std::function<void()> callback);

    // The default template: the key model standing on its bit, with the sparks at its tip.
    static KeyController* BuildTemplate(engine::World& world);

  private:
    engine::Object* Body() { return keyTrans ? keyTrans.get() : &object(); }
};

}  // namespace Quillory
