/*
 * Tracks the pointer in two flags and turns them, together with interactability, into a state
 * whose colour is written to a graphic's tint. Pointer events only set the flags; update notices
 * the changed state on the next frame, restarts the fade and writes the tint. onEnable sets the
 * starting state without a fade, and onDisable clears the flags and, when tinting is on, gives the
 * graphic a neutral tint again.
 */
#include "engine/ui/Selectable.h"

#include <glm/common.hpp>

#include <algorithm>

#include "engine/core/Object.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/OpacityGroup.h"
#include "engine/ui/Properties.h"

namespace engine::ui {

glm::vec4 ColorTints::forState(SelectionState s) const {
    switch (s) {
        case SelectionState::Highlighted:
            return highlighted;
        case SelectionState::Pressed:
            return pressed;
        case SelectionState::Disabled:
            return disabled;
        case SelectionState::Normal:
            break;
    }
    return normal;
}

Object* Selectable::findRelative(const std::string& path) const {
    return path.empty() ? &object() : object().find(path);
}

Graphic* Selectable::targetGraphic() const {
    if (Graphic* g = target_.get())
        return g;
    if (!targetPath_.empty()) {
        if (Object* o = findRelative(targetPath_))
            return o->getComponent<Graphic>();
        // A path that leads nowhere does not fall back to this element's own graphic.
        return nullptr;
    }
    return object().getComponent<Graphic>();
}

void Selectable::setTargetGraphic(Graphic* graphic) {
    target_ = graphic;
}

bool Selectable::isInteractable() const {
    return interactable && OpacityGroup::allowsInteraction(object());
}

SelectionState Selectable::currentState() const {
    // Tested first, so the disabled look holds whatever the pointer does; the flags are still kept
    // up to date for when interaction is allowed again.
    if (!isInteractable())
        return SelectionState::Disabled;
    // A press dragged off the element looks normal and looks pressed again on return, since
    // leaving clears only inside_.
    if (down_ && inside_)
        return SelectionState::Pressed;
    if (inside_)
        return SelectionState::Highlighted;
    return SelectionState::Normal;
}

bool Selectable::handlesPointer(PointerEventKind kind) const {
    return kind == PointerEventKind::Enter || kind == PointerEventKind::Exit ||
           kind == PointerEventKind::Down || kind == PointerEventKind::Up;
}

void Selectable::onPointer(PointerEventKind kind, const PointerEvent&) {
    switch (kind) {
        case PointerEventKind::Enter:
            inside_ = true;
            break;
        case PointerEventKind::Exit:
            inside_ = false;
            break;
        case PointerEventKind::Down:
            down_ = true;
            break;
        case PointerEventKind::Up:
            down_ = false;
            break;
        default:
            break;
    }
}

void Selectable::onEnable() {
    shown_ = currentState();
    tint_ = colors.forState(shown_);
    fading_ = false;
    applyTint();
}

void Selectable::onDisable() {
    // Otherwise a widget disabled in mid-press would come back looking pressed.
    inside_ = false;
    down_ = false;
    if (Graphic* g = targetGraphic(); g && tintEnabled)
        g->tint = glm::vec4(1.0f);
}

void Selectable::update(float dt) {
    const SelectionState s = currentState();
    if (s != shown_) {
        shown_ = s;
        // Starts from the tint on show, not from the old state's colour, so a change in mid-fade
        // does not jump.
        fadeFrom_ = tint_;
        fadeElapsed_ = 0.0f;
        fading_ = true;
    }
    const glm::vec4 goal = colors.forState(shown_);
    if (fading_) {
        fadeElapsed_ += dt;
        const float t =
            colors.fadeDuration > 0.0f ? std::min(1.0f, fadeElapsed_ / colors.fadeDuration) : 1.0f;
        // With a duration of 0.1 and 0.02 s elapsed, t is 0.2: a channel going from 1.0 to 0.78
        // stands at 0.956.
        tint_ = glm::mix(fadeFrom_, goal, t);
        if (t >= 1.0f)
            fading_ = false;
    } else {
        // Follows colours edited while the state stays the same.
        tint_ = goal;
    }
    applyTint();
}

void Selectable::applyTint() {
    if (!tintEnabled)
        return;
    if (Graphic* g = targetGraphic())
        g->tint = tint_;
}

bool Selectable::loadSelectableProperties(const Json& p, std::string& error) {
    if (!props::readBool(p, "interactable", interactable, error) ||
        !props::readBool(p, "tintEnabled", tintEnabled, error) ||
        !props::readString(p, "targetGraphic", targetPath_, error))
        return false;
    if (p.contains("colors")) {
        const Json& c = p["colors"];
        if (!c.is_object()) {
            error = "\"colors\" must be an object";
            return false;
        }
        if (!props::readColor(c, "normal", colors.normal, error) ||
            !props::readColor(c, "highlighted", colors.highlighted, error) ||
            !props::readColor(c, "pressed", colors.pressed, error) ||
            !props::readColor(c, "disabled", colors.disabled, error) ||
            !props::readFloat(c, "fadeDuration", colors.fadeDuration, error)) {
            error = "colors: " + error;
            return false;
        }
    }
    return true;
}

}  // namespace engine::ui
