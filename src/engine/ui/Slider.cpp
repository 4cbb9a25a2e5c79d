/*
 * Keeps one value between two limits and shows it through the anchors of the fill and the handle.
 * New values go through clampValue; setValue adds the notification, and pointer input reaches it
 * as a fraction through setNormalizedValue. setFromPointer is the reverse of updateVisuals: one
 * turns a point in the parent rectangle into a value, the other turns the value into a fraction of
 * that rectangle.
 */
#include "engine/ui/Slider.h"

#include <algorithm>
#include <cmath>

#include "engine/core/Object.h"
#include "engine/ui/Properties.h"
#include "engine/ui/UiRect.h"

namespace engine::ui {

float Slider::clampValue(float v) const {
    // The limits may be given in reverse, while std::clamp needs them in order.
    const float lo = std::min(minValue, maxValue);
    const float hi = std::max(minValue, maxValue);
    v = std::clamp(v, lo, hi);
    if (wholeNumbers)
        v = std::round(v);
    return v;
}

void Slider::setValueWithoutNotify(float v) {
    value_ = clampValue(v);
    updateVisuals();
}

void Slider::setValue(float v) {
    const float old = value_;
    setValueWithoutNotify(v);
    // Compared after clamping and rounding: with whole numbers, asking for 2.3 at value 2 changes
    // nothing and stays silent.
    if (value_ != old)
        onValueChanged.invoke(value_);
}

float Slider::normalizedValue() const {
    if (maxValue == minValue)
        return 0.0f;
    // Works for reversed limits as well: from 10 down to 0, a value of 7 gives -3 / -10 = 0.3.
    return std::clamp((value_ - minValue) / (maxValue - minValue), 0.0f, 1.0f);
}

UiRect* Slider::rectAt(const std::string& path, const Ref<UiRect>& direct) const {
    if (UiRect* r = direct.get())
        return r;
    if (path.empty())
        return nullptr;
    Object* o = object().find(path);
    return o ? o->getComponent<UiRect>() : nullptr;
}

void Slider::setFillRect(UiRect* r) {
    fill_ = r;
}
void Slider::setHandleRect(UiRect* r) {
    handle_ = r;
}

UiRect* Slider::fillRect() const {
    return rectAt(fillPath_, fill_);
}
UiRect* Slider::handleRect() const {
    return rectAt(handlePath_, handle_);
}

void Slider::updateVisuals() {
    const float n = normalizedValue();
    const bool vertical =
        direction == SliderDirection::BottomToTop || direction == SliderDirection::TopToBottom;
    const bool reversed =
        direction == SliderDirection::RightToLeft || direction == SliderDirection::TopToBottom;
    const int axis = vertical ? 1 : 0;
    if (UiRect* f = fillRect()) {
        // Both axes are reset first, so a span left by another direction does not linger. At 0.3
        // the fill covers 0 to 0.3, or 0.7 to 1 when reversed.
        f->anchorMin = {0.0f, 0.0f};
        f->anchorMax = {1.0f, 1.0f};
        if (reversed)
            f->anchorMin[axis] = 1.0f - n;
        else
            f->anchorMax[axis] = n;
    }
    if (UiRect* h = handleRect()) {
        h->anchorMin[axis] = h->anchorMax[axis] = reversed ? 1.0f - n : n;
    }
}

void Slider::setFromPointer(glm::vec2 screen) {
    UiRect* area = nullptr;
    // The handle's anchors are fractions of its parent, so the parent is the track to measure
    // along.
    if (UiRect* h = handleRect(); h && h->object().parent())
        area = h->object().parent()->getComponent<UiRect>();
    if (!area)
        if (UiRect* f = fillRect(); f && f->object().parent())
            area = f->object().parent()->getComponent<UiRect>();
    const RectFrame frame = area ? area->frame() : UiRect::frameOf(object());
    if (!frame.invertible())
        return;
    const bool vertical =
        direction == SliderDirection::BottomToTop || direction == SliderDirection::TopToBottom;
    const bool reversed =
        direction == SliderDirection::RightToLeft || direction == SliderDirection::TopToBottom;
    const int axis = vertical ? 1 : 0;
    if (frame.size[axis] <= 0.0f)
        return;
    // With a rectangle starting at -100 and 200 long, a point at -40 gives 60 / 200 = 0.3.
    float n = (frame.localPoint(screen)[axis] - frame.min[axis]) / frame.size[axis];
    n = std::clamp(n, 0.0f, 1.0f);
    setNormalizedValue(reversed ? 1.0f - n : n);
}

bool Slider::handlesPointer(PointerEventKind kind) const {
    return kind == PointerEventKind::BeginDrag || kind == PointerEventKind::Drag ||
           Selectable::handlesPointer(kind);
}

void Slider::onPointer(PointerEventKind kind, const PointerEvent& event) {
    // Runs before the check so the pressed and hover flags stay right even while the slider
    // ignores input.
    Selectable::onPointer(kind, event);
    if (!isInteractable())
        return;
    if (kind == PointerEventKind::Down || kind == PointerEventKind::Drag)
        setFromPointer(event.position);
}

void Slider::onEnable() {
    Selectable::onEnable();
    // The limits are public and may have changed since the value was last clamped; no event is
    // sent.
    value_ = clampValue(value_);
    updateVisuals();
}

bool Slider::loadProperties(const Json& p, std::string& error) {
    float v = value_;
    if (!loadSelectableProperties(p, error) || !props::readFloat(p, "minValue", minValue, error) ||
        !props::readFloat(p, "maxValue", maxValue, error) ||
        !props::readBool(p, "wholeNumbers", wholeNumbers, error) || !props::readFloat(p, "value", v, error) ||
        !props::readString(p, "fillRect", fillPath_, error) ||
        !props::readString(p, "handleRect", handlePath_, error) ||
        !props::readEnum(p, "direction", direction,
                         {{"LeftToRight", SliderDirection::LeftToRight},
                          {"RightToLeft", SliderDirection::RightToLeft},
                          {"BottomToTop", SliderDirection::BottomToTop},
                          {"TopToBottom", SliderDirection::TopToBottom}},
                         error))
        return false;
    // Clamped only now, when limits and rounding are known; a failed load leaves the value as it
    // was.
    value_ = clampValue(v);
    return true;
}

}  // namespace engine::ui
