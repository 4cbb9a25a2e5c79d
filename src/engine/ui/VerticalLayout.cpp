/*
 * Lays children out in two passes: arrangeWidths() pins each one to the parent's top left corner
 * and settles its width, then arrangeHeights() reads those widths back from sizeDelta to get
 * heights and walk down the stack. arrange() runs both in that order. Both passes and
 * preferredHeight() skip children through the same laidOut() test, so the measured height and the
 * placed stack count the same ones.
 */
#include "engine/ui/VerticalLayout.h"

#include "engine/core/Object.h"
#include "engine/ui/LayoutElement.h"
#include "engine/ui/Properties.h"
#include "engine/ui/UiRect.h"

namespace engine::ui {

namespace {
bool laidOut(const Object& o) {
    if (!o.activeSelf())
        return false;
    const LayoutElement* e = o.getComponent<LayoutElement>();
    // A child without a LayoutElement, or with a disabled one, still takes part; only an enabled
    // one can opt out.
    return !(e && e->enabled() && e->ignoreLayout);
}
}  // namespace

float VerticalLayout::preferredHeight(float width) const {
    const float inner = width - padding.x - padding.y;
    float h = padding.z + padding.w;
    int n = 0;
    for (const Object* c : object().children()) {
        if (!laidOut(*c))
            continue;
        const UiRect* r = c->getComponent<UiRect>();
        const float w = controlChildWidth || !r ? inner : r->size().x;
        h += controlChildHeight || !r ? LayoutElement::preferredHeightOf(*c, w) : r->size().y;
        ++n;
    }
    // Gaps lie only between children: three with spacing 4 add 8, while one or none add nothing.
    if (n > 1)
        h += spacing * static_cast<float>(n - 1);
    return h;
}

void VerticalLayout::arrangeWidths() {
    const float inner = rectOf(object()).size().x - padding.x - padding.y;
    for (Object* c : object().children()) {
        if (!laidOut(*c))
            continue;
        UiRect& r = rectOf(*c);
        r.anchorMin = r.anchorMax = {0.0f, 1.0f};
        if (controlChildWidth)
            r.sizeDelta.x = inner;
    }
}

void VerticalLayout::arrangeHeights() {
    UiRect& self = rectOf(object());
    if (fitContent) {
        const glm::vec2 size = self.size();
        self.setSize({size.x, preferredHeight(size.x)});
    }
    float y = padding.z;
    bool first = true;
    for (Object* c : object().children()) {
        if (!laidOut(*c))
            continue;
        UiRect& r = rectOf(*c);
        const float w = r.sizeDelta.x;
        const float h = controlChildHeight ? LayoutElement::preferredHeightOf(*c, w) : r.sizeDelta.y;
        if (!first)
            y += spacing;
        first = false;
        r.sizeDelta.y = h;
        // The anchor is the parent's top left with y upwards, so going down is negative. With
        // padding.x 10, y 20, w 100, h 30 and pivot (0.5, 1) this gives (60, -20).
        r.anchoredPosition = {padding.x + r.pivot.x * w, -(y + (1.0f - r.pivot.y) * h)};
        y += h;
    }
}

void VerticalLayout::arrange() {
    arrangeWidths();
    arrangeHeights();
}

bool VerticalLayout::loadProperties(const Json& p, std::string& error) {
    return props::readVec4(p, "padding", padding, error) && props::readFloat(p, "spacing", spacing, error) &&
           props::readBool(p, "controlChildWidth", controlChildWidth, error) &&
           props::readBool(p, "controlChildHeight", controlChildHeight, error) &&
           props::readBool(p, "fitContent", fitContent, error);
}

}  // namespace engine::ui
