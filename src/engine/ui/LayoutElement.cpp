/*
 * Works out the width and height an object asks of the layout above it. Both functions take the
 * first answer available, from explicit setting to content to current rectangle size, then apply
 * the minimum and a floor of 0. The ignoreLayout flag is loaded here but does not affect either
 * result.
 */
#include "engine/ui/LayoutElement.h"

#include <algorithm>

#include "engine/core/Object.h"
#include "engine/ui/Properties.h"
#include "engine/ui/UiRect.h"
#include "engine/ui/VerticalLayout.h"

namespace engine::ui {

namespace {
const LayoutSource* sourceOf(const Object& o) {
    // With several sources on one object, the first enabled one in component order decides.
    for (const auto& c : o.components())
        if (!c->destroyed() && c->enabled())
            if (auto* s = dynamic_cast<const LayoutSource*>(c.get()))
                return s;
    return nullptr;
}
const LayoutElement* elementOf(const Object& o) {
    const LayoutElement* e = o.getComponent<LayoutElement>();
    return e && e->enabled() ? e : nullptr;
}
}  // namespace

float LayoutElement::preferredWidthOf(const Object& o) {
    const LayoutElement* e = elementOf(o);
    float w = -1.0f;
    // 0 counts as a set value; only negatives fall through to the content.
    if (e && e->preferredWidth >= 0.0f) {
        w = e->preferredWidth;
    } else if (const LayoutSource* s = sourceOf(o)) {
        w = s->preferredWidth();
    } else if (const UiRect* r = o.getComponent<UiRect>()) {
        w = r->size().x;
    }
    // A preferred width of 80 with a minWidth of 100 gives 100; an unset minimum of -1 changes
    // nothing that is 0 or more.
    if (e)
        w = std::max(w, e->minWidth);
    return std::max(w, 0.0f);
}

float LayoutElement::preferredHeightOf(const Object& o, float width) {
    const LayoutElement* e = elementOf(o);
    float h = -1.0f;
    if (e && e->preferredHeight >= 0.0f) {
        // An enabled vertical layout is asked before any LayoutSource, so a container's height
        // follows its children.
        h = e->preferredHeight;
    } else if (const VerticalLayout* v = o.getComponent<VerticalLayout>(); v && v->enabled()) {
        h = v->preferredHeight(width);
    } else if (const LayoutSource* s = sourceOf(o)) {
        h = s->preferredHeightForWidth(width);
    } else if (const UiRect* r = o.getComponent<UiRect>()) {
        h = r->size().y;
    }
    if (e)
        h = std::max(h, e->minHeight);
    return std::max(h, 0.0f);
}

bool LayoutElement::loadProperties(const Json& p, std::string& error) {
    return props::readFloat(p, "minWidth", minWidth, error) &&
           props::readFloat(p, "minHeight", minHeight, error) &&
           props::readFloat(p, "preferredWidth", preferredWidth, error) &&
           props::readFloat(p, "preferredHeight", preferredHeight, error) &&
           props::readBool(p, "ignoreLayout", ignoreLayout, error);
}

}  // namespace engine::ui
