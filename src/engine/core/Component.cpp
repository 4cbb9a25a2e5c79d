/*
 * Turns two conditions, the component's own enabled flag and its object being active, into
 * lifecycle callbacks. refreshEnabledState() compares them with live_ and calls back only on a
 * change. Callbacks may call back into the component, so flags are set before they run.
 */
#include "engine/core/Component.h"

#include "engine/core/Log.h"
#include "engine/core/Object.h"
#include "engine/core/World.h"

namespace engine {

World& Component::world() const {
    return object_->world();
}

void Component::setEnabled(bool enabled) {
    if (enabled_ == enabled || destroyed())
        return;
    enabled_ = enabled;
    refreshEnabledState();
}

bool Component::isActiveAndEnabled() const {
    return live_;
}

void Component::refreshEnabledState() {
    if (destroyed())
        return;
    if (object_->activeInHierarchy() && !awoken_) {
        awoken_ = true;
        awake();
        // awake() may have destroyed the component, and onEnable() must not follow then.
        if (destroyed())
            return;
    }
    const bool shouldLive = enabled_ && object_->activeInHierarchy() && !object_->destroyed();
    if (shouldLive && !live_) {
        // Set first, so isActiveAndEnabled() is already true inside onEnable().
        live_ = true;
        onEnable();
    } else if (!shouldLive && live_) {
        live_ = false;
        onDisable();
    }
}

void Component::runDestroy() {
    if (destroyed())
        return;
    if (live_) {
        live_ = false;
        onDisable();
    }
    markDestroyed();
    world().hasDestroyed_ = true;
    world().routines().stopAllOfOwner(this);
    // A component whose object was never active got no awake(), so it gets no onDestroy() either.
    if (awoken_)
        onDestroy();
}

void Component::destroy() {
    runDestroy();
}

RoutineHandle Component::startRoutine(Routine routine) {
    if (destroyed())
        return {};
    return world().routines().start(std::move(routine), *object_, this);
}

void Component::stopRoutine(const RoutineHandle& handle) {
    handle.stop();
}

void Component::stopAllRoutines() {
    world().routines().stopAllOfOwner(this);
}

}  // namespace engine
