#pragma once
// The easing curve that shapes a tool's swings: a function over 0..1, configured on the tool's
// template. The default eases in and out (smoothstep). Inputs are clamped to 0..1 before the curve
// is asked, so a phase's last frame never overshoots its end pose.
#include <algorithm>
#include <functional>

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

}  // namespace Quillory
