/*
 * Turns a tool's body from one rotation to another, one slerp step per frame.
 */
#include "game/board/ToolCurve.h"

#include "engine/core/World.h"

namespace Quillory {

engine::Routine CRToolSwing(engine::Ref<engine::Object> body, glm::quat from, glm::quat to, float seconds,
                            ToolCurve curve, bool local) {
    float elapsed = 0.0f;
    while (body && elapsed < seconds) {
        // Time is added before posing, so the last step reaches or passes the full duration and is
        // clamped to it.
        elapsed += static_cast<float>(body->world().time().deltaTime);
        const glm::quat q = glm::slerp(from, to, ToolCurveFactor(curve, elapsed, seconds));
        if (local)
            body->setLocalRotation(q);
        else
            body->setRotation(q);
        co_await engine::NextFrame{};
    }
}

}  // namespace Quillory
