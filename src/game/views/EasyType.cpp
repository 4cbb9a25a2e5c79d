/*
 * Holds the elastic easing curves and the switch that maps a LerpType to its curve. The polynomial
 * curves are inline in the header. The functions keep no state, so each result depends on the
 * arguments alone.
 */
#include "game/views/EasyType.h"

#include <cmath>

namespace Quillory {

// The elastic curves take the sine in double precision of a single-precision argument.
float EasyType::EaseInElastic(float t) {
    const float arg = 25.0f * t;
    // The factor in brackets shrinks to zero as t nears 1, so the swing dies out and the curve
    // ends at 1.
    return 1.0f + static_cast<float>(std::sin(static_cast<double>(arg))) * (0.04f - 0.04f / t);
}

float EasyType::EaseOutElastic(float t) {
    const float arg = 25.0f * (t - 1.0f);
    // The factor t makes the curve start at 0, and the swing around 1 fades as t grows.
    return static_cast<float>(std::sin(static_cast<double>(arg))) * 0.04f * t / (t - 1.0f);
}

float EasyType::EaseInOutElastic(float t) {
    const float u = t - 0.5f;
    const float s = static_cast<float>(std::sin(static_cast<double>(50.0f * u)));
    // Two mirrored halves: at t = 0, u is -0.5 and the bracket is 0.02 - 0.02, giving 0; at t = 1
    // the same cancelling leaves 1.
    return u < 0.0f ? s * (0.02f + 0.01f / u) : 1.0f + s * (0.02f - 0.01f / u);
}

float EasyType::MatchedLerpType(LerpType lerpType, float t) {
    switch (lerpType) {
        case LerpType::Liner:
            return Liner(t);
        case LerpType::EaseInQuad:
            return EaseInQuad(t);
        case LerpType::EaseOutQuad:
            return EaseOutQuad(t);
        case LerpType::EaseInOutQuad:
            return EaseInOutQuad(t);
        case LerpType::EaseInCubic:
            return EaseInCubic(t);
        case LerpType::EaseOutCubic:
            return EaseOutCubic(t);
        case LerpType::EaseInOutCubic:
            return EaseInOutCubic(t);
        case LerpType::EaseInQuart:
            return EaseInQuart(t);
        case LerpType::EaseOutQuart:
            return EaseOutQuart(t);
        case LerpType::EaseInOutQuart:
            return EaseInOutQuart(t);
        case LerpType::EaseInQuint:
            return EaseInQuint(t);
        case LerpType::EaseOutQuint:
            return EaseOutQuint(t);
        case LerpType::EaseInOutQuint:
            return EaseInOutQuint(t);
        case LerpType::EaseInElastic:
            return EaseInElastic(t);
        case LerpType::EaseOutElastic:
            return EaseOutElastic(t);
        case LerpType::EaseInOutElastic:
            return EaseInOutElastic(t);
    }
    // Reached by values outside the enum. With no default case, a compiler can warn when a new
    // LerpType is not handled.
    return t;
}

}  // namespace Quillory
