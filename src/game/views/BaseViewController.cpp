/*
 * Runs the views' timed animations as coroutines that share one pattern: set the start value, then
 * once per frame add the frame time, write the eased value and wait, and call the callback at the
 * end. The target is held through a ref and tested after each wait, since it can be destroyed
 * while the routine sleeps; in that case the routine ends without the callback. The member
 * functions only start these routines on the view. The scene change uses the same mechanism, with
 * a delay in place of an animation.
 */
#include "game/views/BaseViewController.h"

#include <algorithm>
#include <cmath>

#include "engine/core/Log.h"
#include "engine/core/Ref.h"
#include "engine/core/SceneManager.h"
#include "engine/core/World.h"
#include "engine/ui/OpacityGroup.h"
#include "engine/ui/Properties.h"
#include "engine/ui/UiRect.h"
#include "game/views/EasyType.h"
#include "game/views/SceneNames.h"

namespace Quillory {

using engine::NextFrame;
using engine::Ref;
using engine::Routine;
using engine::RoutineHandle;
using engine::ui::OpacityGroup;
using engine::ui::UiRect;

namespace {

// Without a current world the frame time is 0, so an animation makes no progress in that frame.
float FrameTime() {
    engine::World* w = engine::World::current();
    return w ? static_cast<float>(w->time().deltaTime) : 0.0f;
}

void Invoke(const BaseViewController::Callback& callback) {
    if (callback)
        callback();
}

// Halves to even, as the anchored position is compared in whole units.
float RoundHalfEven(float v) {
    // With the default rounding mode 2.5 becomes 2 and 3.5 becomes 4.
    return std::nearbyint(v);
}

}  // namespace

// A duration of zero or less counts as fully elapsed, which also avoids the division. The curve is
// fast at first and slow at the end: halfway through the time it gives 1 - 0.5^4 = 0.9375.
float BaseViewController::EasedFraction(float t, float duration) {
    const float f = duration > 0.0f ? t / duration : 1.0f;
    return std::clamp(EasyType::MatchedLerpType(LerpType::EaseOutQuart, f), 0.0f, 1.0f);
}

Routine BaseViewController::CRMoveRect(UiRect* rectPtr, glm::vec2 startPos, glm::vec2 endPos,
                                       float movingTime, Callback callback) {
    const Ref<UiRect> rect(rectPtr);
    if (!rect)
        co_return;
    const glm::vec2 current = rect->anchoredPosition;
    // A rect that already stands at its goal is not thrown back to startPos; the callback runs at
    // once, without a frame's wait. Only the current position is rounded, so 45.3 matches a goal
    // of 45, while a goal with a fraction is not matched this way.
    if (RoundHalfEven(current.x) == endPos.x && RoundHalfEven(current.y) == endPos.y) {
        Invoke(callback);
        co_return;
    }
    rect->anchoredPosition = startPos;
    float t = 0.0f;
    while (t < movingTime) {
        // Time is added before the position is written, so the first frame already shows movement.
        // The callback comes one frame after the last position was written.
        t += FrameTime();
        if (!rect)
            co_return;
        rect->anchoredPosition = startPos + (endPos - startPos) * EasedFraction(t, movingTime);
        co_await NextFrame{};
    }
    Invoke(callback);
}

// Works like CRMoveRect but has no shortcut for a rect that already has its final scale: it
// restarts from startScale each time. Only x and y are animated, and z is written as 0.
Routine BaseViewController::CRScaleRect(UiRect* rectPtr, glm::vec2 startScale, glm::vec2 endScale,
                                        float scalingTime, Callback callback) {
    const Ref<UiRect> rect(rectPtr);
    if (!rect)
        co_return;
    rect->object().setLocalScale({startScale.x, startScale.y, 0.0f});
    float t = 0.0f;
    while (t < scalingTime) {
        t += FrameTime();
        if (!rect)
            co_return;
        const glm::vec2 s = startScale + (endScale - startScale) * EasedFraction(t, scalingTime);
        rect->object().setLocalScale({s.x, s.y, 0.0f});
        co_await NextFrame{};
    }
    Invoke(callback);
}

Routine BaseViewController::CRFadeInGroup(OpacityGroup* groupPtr, float fadingTime, float delay,
                                          Callback callback) {
    const Ref<OpacityGroup> group(groupPtr);
    // A delay of zero skips the wait completely, so the group turns transparent in the same step
    // that starts the routine.
    if (delay > 0.0f)
        co_await engine::WaitForSeconds{delay};
    if (!group)
        co_return;
    // Set only after the delay. Until then the group keeps the alpha it had, so a view that wants
    // it hidden during the delay has to hide it beforehand.
    group->alpha = 0.0f;
    float t = 0.0f;
    while (t < fadingTime) {
        t += FrameTime();
        if (!group)
            co_return;
        group->alpha = EasedFraction(t, fadingTime);
        co_await NextFrame{};
    }
    Invoke(callback);
}

Routine BaseViewController::CRFadeOutGroup(OpacityGroup* groupPtr, float fadingTime, Callback callback) {
    const Ref<OpacityGroup> group(groupPtr);
    if (!group)
        co_return;
    // The fade starts from full opacity whatever the alpha was before, so a half-transparent group
    // jumps to 1 first.
    group->alpha = 1.0f;
    float t = 0.0f;
    while (t < fadingTime) {
        t += FrameTime();
        if (!group)
            co_return;
        // The curve's fast start makes the group vanish early: at half the time the alpha is down
        // to 0.0625.
        group->alpha = 1.0f - EasedFraction(t, fadingTime);
        co_await NextFrame{};
    }
    Invoke(callback);
}

Routine BaseViewController::CRLoadScene(engine::World* world, std::string sceneName, float delay) {
    co_await engine::WaitForSeconds{delay};
    // The target has to be in place before the loading scene is requested, because the request
    // names only "Loading" and not the scene wanted in the end.
    SceneNames::loadingTarget = std::move(sceneName);
    world->scenes().loadScene(SceneNames::Loading);
}

RoutineHandle BaseViewController::MoveRect(UiRect* rect, glm::vec2 startPos, glm::vec2 endPos,
                                           float movingTime, Callback callback) {
    return startRoutine(CRMoveRect(rect, startPos, endPos, movingTime, std::move(callback)));
}

RoutineHandle BaseViewController::ScaleRect(UiRect* rect, glm::vec2 startScale, glm::vec2 endScale,
                                            float scalingTime, Callback callback) {
    return startRoutine(CRScaleRect(rect, startScale, endScale, scalingTime, std::move(callback)));
}

RoutineHandle BaseViewController::FadeInGroup(OpacityGroup* group, float fadingTime, float delay,
                                              Callback callback) {
    return startRoutine(CRFadeInGroup(group, fadingTime, delay, std::move(callback)));
}

RoutineHandle BaseViewController::FadeOutGroup(OpacityGroup* group, float fadingTime, Callback callback) {
    return startRoutine(CRFadeOutGroup(group, fadingTime, std::move(callback)));
}

// The delay runs on this view too, so closing the view before it has passed also cancels the scene
// change.
RoutineHandle BaseViewController::LoadScene(std::string sceneName, float delay) {
    return startRoutine(CRLoadScene(&world(), std::move(sceneName), delay));
}

engine::Object* BaseViewController::Child(const std::string& path) const {
    engine::Object* o = object().find(path);
    if (!o)
        engine::log::warning("{}: no child \"{}\".", object().name(), path);
    return o;
}

bool BaseViewController::loadProperties(const nlohmann::ordered_json& props, std::string& error) {
    int type = static_cast<int>(viewType);
    if (!engine::ui::props::readInt(props, "viewType", type, error))
        return false;
    // Assigned only after a successful read, so a refused value leaves the view's type unchanged.
    viewType = static_cast<ViewType>(type);
    return true;
}

}  // namespace Quillory
