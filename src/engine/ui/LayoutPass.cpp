/*
 * Walks the active object tree depth first, arranging each object's widths before its children and
 * its heights after them, because wrapped text needs its width before its height is known.
 */
#include "engine/ui/LayoutPass.h"

#include "engine/core/Object.h"
#include "engine/ui/ScrollView.h"
#include "engine/ui/SizeFitter.h"
#include "engine/ui/VerticalLayout.h"

namespace engine::ui {

void arrangeLayouts(Object& o) {
    if (!o.activeInHierarchy())
        return;
    VerticalLayout* v = o.getComponent<VerticalLayout>();
    if (v && !v->enabled())
        v = nullptr;
    // An enabled vertical layout takes precedence over a size fitter.
    if (SizeFitter* f = o.getComponent<SizeFitter>(); f && f->enabled() && !v)
        f->arrange();
    if (v)
        v->arrangeWidths();
    for (Object* c : o.children())
        arrangeLayouts(*c);
    if (v)
        v->arrangeHeights();
    if (ScrollView* s = o.getComponent<ScrollView>(); s && s->isActiveAndEnabled())
        s->clampContent();
}

}  // namespace engine::ui
