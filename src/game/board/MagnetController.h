#pragma once
// The magnet tool's animated object, taken from the magnet pool when the magnet is used at a door
// and put away by OnDeactive when its pull is over (or finds nothing to pull).
//
// The board manager places the magnet at the door, turned like the door, and runs CRMagnetAnim as
// its own routine. After the acting moment the magnet trembles, a routine of its own, until it is
// put away.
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

class MagnetController : public engine::Component {
  public:
    // Configured on the template.
    ToolCurve animationCurve = ToolCurveDefault;
    engine::Ref<engine::Object> magnetTrans;  // the moving body; the magnet's own object when unset
    engine::Ref<engine::ParticleEmitter> leftSparks, rightSparks, squareFade;

    // The body's local pose before the animation, restored when the magnet is put away.
    glm::vec3 initialPosition{0.0f};
    glm::quat initialRotation{1.0f, 0.0f, 0.0f, 0.0f};

    // The switching on: the square fade plays, the body swells to 1.5 times its scale (0.3 s), holds
    // (0.15 s) and shrinks to 0.6 (0.2 s); the sparks play and callback (optional) is the moment
    // the pull starts, 0.65 s after the start; from then on the body trembles until OnDeactive.
    engine::Routine CRMagnetAnim(std::function<void()> callback);
    // Puts the magnet away: ends its trembling, restores the body's local pose, plays the
    // magnet-disable effect where the magnet stands and deactivates it.
    void OnDeactive();

    // The default template: the magnet raised over the door, its poles down, with its effects.
    static MagnetController* BuildTemplate(engine::World& world);

  private:
    engine::Routine CRShake();
    engine::Object* Body() { return magnetTrans ? magnetTrans.get() : &object(); }
};

}  // namespace Quillory
