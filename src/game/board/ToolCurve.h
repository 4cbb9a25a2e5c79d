#pragma once
// The easing curve that shapes a tool's swings: a function over 0..1, configured on the tool's
// template. The default eases in and out (smoothstep). Inputs are clamped to 0..1 before the curve
// is asked, so a phase's last frame never overshoots its end pose.
#include <glm/gtc/quaternion.hpp>

#include <algorithm>
#include <functional>

#include "engine/core/Ref.h"
#include "engine/core/Routine.h"

namespace engine {
class Object;
}

namespace Quillory {

using ToolCurve = std::function<float(float)>;

inline float ToolCurveDefault(float t) {
    t = std::clamp(t, 0.0f, 1.0f);
    return t * t * (3.0f - 2.0f * t);
}

// The curve's factor after elapsed of duration seconds; linear when no curve is set.
inline float ToolCurveFactor(const ToolCurve& curve, float elapsed, float duration) {
    const float t = std::clamp(duration > 0.0f ? elapsed / duration : 1.0f, 0.0f, 1.0f);
    return curve ? curve(t) : t;
}

// One swing of a tool: turns `body` from `from` to `to` over `seconds` on the curve, one step per
// frame (the first at once), and ends early when the body goes. `local` turns its local rotation
// instead of its world rotation.
engine::Routine CRToolSwing(engine::Ref<engine::Object> body, glm::quat from, glm::quat to, float seconds,
                            ToolCurve curve, bool local);

}  // namespace Quillory
