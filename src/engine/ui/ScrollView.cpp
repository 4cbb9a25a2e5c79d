/*
 * Scrolls by shifting the content's anchoredPosition, with no stored scroll offset: the position
 * is measured afresh from the two rectangles' frames whenever it is needed. Dragging, the wheel
 * and the normalized setters end in scrollBy, which converts a viewport distance into the
 * content's parent units and then calls clampContent. There bounds measures the content in
 * viewport units and clampOffset works out the correction. When either rectangle is missing,
 * nothing moves.
 */
#include "engine/ui/ScrollView.h"

#include <glm/glm.hpp>
#include <glm/mat2x2.hpp>

#include <algorithm>

#include "engine/core/Object.h"
#include "engine/ui/Properties.h"
#include "engine/ui/UiRect.h"

namespace engine::ui {

namespace {
// Keeps scale and rotation but drops the translation, since distances, unlike points, must not be
// shifted.
glm::mat2 linear(const glm::mat3& m) {
    return glm::mat2(glm::vec2(m[0]), glm::vec2(m[1]));
}
bool invertible(const glm::mat2& m) {
    return std::abs(glm::determinant(m)) > 1e-12f;
}
}  // namespace

void ScrollView::setContent(UiRect* r) {
    content_ = r;
}
void ScrollView::setViewport(UiRect* r) {
    viewport_ = r;
}

UiRect* ScrollView::content() const {
    // A rectangle set directly wins over the loaded path, which is looked up again on each call.
    if (UiRect* r = content_.get())
        return r;
    if (contentPath_.empty())
        return nullptr;
    Object* o = object().find(contentPath_);
    return o ? o->getComponent<UiRect>() : nullptr;
}

UiRect* ScrollView::viewport() const {
    if (UiRect* r = viewport_.get())
        return r;
    if (!viewportPath_.empty())
        if (Object* o = object().find(viewportPath_))
            return o->getComponent<UiRect>();
    // Also reached when the path finds no object.
    return object().getComponent<UiRect>();
}

ScrollView::Bounds ScrollView::bounds() const {
    Bounds b;
    UiRect* c = content();
    UiRect* v = viewport();
    if (!c || !v)
        return b;
    const RectFrame vf = v->frame();
    const RectFrame cf = c->frame();
    if (!vf.invertible())
        return b;
    b.contentMin = glm::vec2(1e30f);
    b.contentMax = glm::vec2(-1e30f);
    // All four corners are needed, as content rotated against the viewport can have its extremes
    // at any of them.
    for (const glm::vec2& corner : cf.screenCorners()) {
        const glm::vec2 p = vf.localPoint(corner);
        b.contentMin = glm::min(b.contentMin, p);
        b.contentMax = glm::max(b.contentMax, p);
    }
    b.viewMin = vf.min;
    b.viewMax = vf.max();
    b.valid = true;
    return b;
}

glm::vec2 ScrollView::clampOffset(const Bounds& b) const {
    glm::vec2 off{0.0f};
    if (!b.valid)
        return off;
    if (vertical) {
        const float ch = b.contentMax.y - b.contentMin.y;
        const float vh = b.viewMax.y - b.viewMin.y;
        // Content that fits is aligned with the top. Taller content is moved only to close a gap:
        // with a view of 0 to 100 and content from -150 to 50, the top gap gives 50 and the
        // content lands on -100 to 100.
        if (ch <= vh)
            off.y = b.viewMax.y - b.contentMax.y;
        else if (b.contentMax.y < b.viewMax.y)
            off.y = b.viewMax.y - b.contentMax.y;
        else if (b.contentMin.y > b.viewMin.y)
            off.y = b.viewMin.y - b.contentMin.y;
    }
    if (horizontal) {
        const float cw = b.contentMax.x - b.contentMin.x;
        const float vw = b.viewMax.x - b.viewMin.x;
        if (cw <= vw)
            off.x = b.viewMin.x - b.contentMin.x;
        else if (b.contentMin.x > b.viewMin.x)
            off.x = b.viewMin.x - b.contentMin.x;
        else if (b.contentMax.x < b.viewMax.x)
            off.x = b.viewMax.x - b.contentMax.x;
    }
    return off;
}

void ScrollView::scrollBy(glm::vec2 d) {
    UiRect* c = content();
    UiRect* v = viewport();
    if (!c || !v)
        return;
    if (!horizontal)
        d.x = 0.0f;
    if (!vertical)
        d.y = 0.0f;
    // Viewport units to the content's parent units, through screen space.
    const glm::mat2 toScreen = linear(v->frame().toScreen);
    // anchoredPosition is changed in the parent's units, so the distance has to come back from the
    // screen through the parent's map; without a parent, screen units are used as they are.
    const Object* parent = c->object().parent();
    const glm::mat2 parentToScreen = linear(parent ? UiRect::frameOf(*parent).toScreen : glm::mat3(1.0f));
    if (!invertible(parentToScreen))
        return;
    c->anchoredPosition += glm::inverse(parentToScreen) * (toScreen * d);
    clampContent();
}

void ScrollView::clampContent() {
    const glm::vec2 off = clampOffset(bounds());
    // Also covers invalid bounds, whose offset is zero; past this point content and viewport were
    // both found.
    if (off == glm::vec2(0.0f))
        return;
    UiRect* c = content();
    UiRect* v = viewport();
    const glm::mat2 toScreen = linear(v->frame().toScreen);
    const Object* parent = c->object().parent();
    const glm::mat2 parentToScreen = linear(parent ? UiRect::frameOf(*parent).toScreen : glm::mat3(1.0f));
    if (!invertible(parentToScreen))
        return;
    c->anchoredPosition += glm::inverse(parentToScreen) * (toScreen * off);
}

float ScrollView::verticalNormalizedPosition() const {
    const Bounds b = bounds();
    if (!b.valid)
        return 1.0f;
    const float excess = (b.contentMax.y - b.contentMin.y) - (b.viewMax.y - b.viewMin.y);
    if (excess <= 0.0f)
        return 1.0f;
    // With a view of 0 to 100 and content from -50 to 250, the excess is 200 and the result 50 /
    // 200 = 0.25.
    return std::clamp((b.viewMin.y - b.contentMin.y) / excess, 0.0f, 1.0f);
}

void ScrollView::setVerticalNormalizedPosition(float n) {
    const Bounds b = bounds();
    if (!b.valid)
        return;
    const float excess = (b.contentMax.y - b.contentMin.y) - (b.viewMax.y - b.viewMin.y);
    const float wanted = b.viewMin.y - std::clamp(n, 0.0f, 1.0f) * std::max(0.0f, excess);
    const bool was = vertical;
    // scrollBy zeroes the distance and clampOffset ignores the axis while it is switched off, so
    // it is switched on for the call and restored afterwards.
    vertical = true;
    scrollBy({0.0f, wanted - b.contentMin.y});
    vertical = was;
}

float ScrollView::horizontalNormalizedPosition() const {
    const Bounds b = bounds();
    if (!b.valid)
        return 0.0f;
    const float excess = (b.contentMax.x - b.contentMin.x) - (b.viewMax.x - b.viewMin.x);
    if (excess <= 0.0f)
        return 0.0f;
    return std::clamp((b.viewMin.x - b.contentMin.x) / excess, 0.0f, 1.0f);
}

void ScrollView::setHorizontalNormalizedPosition(float n) {
    const Bounds b = bounds();
    if (!b.valid)
        return;
    const float excess = (b.contentMax.x - b.contentMin.x) - (b.viewMax.x - b.viewMin.x);
    const float wanted = b.viewMin.x - std::clamp(n, 0.0f, 1.0f) * std::max(0.0f, excess);
    const bool was = horizontal;
    horizontal = true;
    scrollBy({wanted - b.contentMin.x, 0.0f});
    horizontal = was;
}

bool ScrollView::handlesPointer(PointerEventKind kind) const {
    return kind == PointerEventKind::BeginDrag || kind == PointerEventKind::Drag ||
           kind == PointerEventKind::EndDrag || kind == PointerEventKind::Scroll;
}

void ScrollView::onPointer(PointerEventKind kind, const PointerEvent& e) {
    UiRect* v = viewport();
    if (!v)
        return;
    const RectFrame vf = v->frame();
    if (!vf.invertible())
        return;
    if (kind == PointerEventKind::Drag) {
        const glm::mat2 toScreen = linear(vf.toScreen);
        // The pointer moves in screen pixels; undoing the viewport's scale keeps the content under
        // it.
        scrollBy(glm::inverse(toScreen) * e.delta);
    } else if (kind == PointerEventKind::Scroll) {
        const glm::vec2 d = e.scrollDelta;
        // The vertical sign is turned because a positive distance moves content up, while a step
        // away from the user must lower it to show what lies above.
        scrollBy(glm::vec2(d.x, -d.y) * scrollSensitivity);
    }
}

bool ScrollView::loadProperties(const Json& p, std::string& error) {
    return props::readBool(p, "horizontal", horizontal, error) &&
           props::readBool(p, "vertical", vertical, error) &&
           props::readFloat(p, "scrollSensitivity", scrollSensitivity, error) &&
           props::readString(p, "content", contentPath_, error) &&
           props::readString(p, "viewport", viewportPath_, error);
}

}  // namespace engine::ui
