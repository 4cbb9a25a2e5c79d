#pragma once
// A scroll view: moves its content rectangle inside its viewport by dragging (after the drag
// threshold) and by the wheel (scrollSensitivity canvas units per wheel step; a step away from the
// user shows what lies above). The content is kept within the viewport: it never leaves a gap at
// either end, and content shorter than the viewport stays at the top (or the left). No inertia.
// The viewport clips its content when it has a ClipRect (the view assets give it one).
//
// Normalized positions: vertical 1 = top shown, 0 = bottom shown; horizontal 0 = left, 1 = right.
#include <glm/vec2.hpp>

#include <string>

#include "engine/core/Component.h"
#include "engine/core/Ref.h"
#include "engine/core/Resources.h"
#include "engine/ui/PointerHandler.h"

namespace engine::ui {

class UiRect;

class ScrollView : public Component, public PointerHandler {
  public:
    bool horizontal = false;
    bool vertical = true;
    float scrollSensitivity = 1.0f;

    UiRect* content() const;
    UiRect* viewport() const;  // the scroll view's own rectangle when none is set
    void setContent(UiRect* r);
    void setViewport(UiRect* r);

    float verticalNormalizedPosition() const;
    void setVerticalNormalizedPosition(float n);
    float horizontalNormalizedPosition() const;
    void setHorizontalNormalizedPosition(float n);
    // Moves the content by a distance in the viewport's units, then keeps it in bounds.
    void scrollBy(glm::vec2 viewportDelta);
    void clampContent();

    bool handlesPointer(PointerEventKind kind) const override;
    void onPointer(PointerEventKind kind, const PointerEvent& event) override;
    bool loadProperties(const Json& props, std::string& error) override;

  private:
    struct Bounds {
        glm::vec2 contentMin, contentMax, viewMin, viewMax;
        bool valid = false;
    };
    Bounds bounds() const;
    // Offset to apply so the content sits within the viewport on the scrolled axes.
    glm::vec2 clampOffset(const Bounds& b) const;

    Ref<UiRect> content_;
    Ref<UiRect> viewport_;
    std::string contentPath_;
    std::string viewportPath_;
};

}  // namespace engine::ui
