#pragma once
// Easing curves for the view animations and the coin count-up, selected by LerpType. The curves do
// not clamp t; callers clamp their fraction first.
namespace Quillory {

enum class LerpType : int {
    Liner = 0,
    EaseInQuad = 1,
    EaseOutQuad = 2,
    EaseInOutQuad = 3,
    EaseInCubic = 4,
    EaseOutCubic = 5,
    EaseInOutCubic = 6,
    EaseInQuart = 7,
    EaseOutQuart = 8,
    EaseInOutQuart = 9,
    EaseInQuint = 10,
    EaseOutQuint = 11,
    EaseInOutQuint = 12,
    EaseInElastic = 13,
    EaseOutElastic = 14,
    EaseInOutElastic = 15,
};

class EasyType {
  public:
    // The curve of `lerpType`; t unchanged for Liner and for any value outside 1..15.
    static float MatchedLerpType(LerpType lerpType, float t);

    static float Liner(float t) { return t; }
    static float EaseInQuad(float t) { return t * t; }
    static float EaseOutQuad(float t) { return t * (2.0f - t); }
    static float EaseInOutQuad(float t) { return t < 0.5f ? 2.0f * t * t : (4.0f - 2.0f * t) * t - 1.0f; }
    static float EaseInCubic(float t) { return t * t * t; }
    static float EaseOutCubic(float t) {
        const float u = t - 1.0f;
        return u * u * u + 1.0f;
    }
    static float EaseInOutCubic(float t) {
        return t < 0.5f ? 4.0f * t * t * t : (t - 1.0f) * (2.0f * t - 2.0f) * (2.0f * t - 2.0f) + 1.0f;
    }
    static float EaseInQuart(float t) { return t * t * t * t; }
    static float EaseOutQuart(float t) {
        const float u = t - 1.0f;
        return 1.0f - u * u * u * u;
    }
    static float EaseInOutQuart(float t) {
        const float u = t - 1.0f;
        return t < 0.5f ? 8.0f * t * t * t * t : 1.0f - 8.0f * u * u * u * u;
    }
    static float EaseInQuint(float t) { return t * t * t * t * t; }
    static float EaseOutQuint(float t) {
        const float u = t - 1.0f;
        return 1.0f + u * u * u * u * u;
    }
    static float EaseInOutQuint(float t) {
        const float u = t - 1.0f;
        return t < 0.5f ? 16.0f * t * t * t * t * t : 1.0f + 16.0f * u * u * u * u * u;
    }
    static float EaseInElastic(float t);
    static float EaseOutElastic(float t);
    static float EaseInOutElastic(float t);
};

}  // namespace Quillory
