#pragma once
// The rectangle of a UI element, placed inside its parent's rectangle:
//   anchorMin / anchorMax  fractions of the parent's rectangle the element's edges follow
//   pivot                  the element's own fraction its position, rotation and scale refer to
//   anchoredPosition       the pivot's offset from the anchor point (units of the canvas)
//   sizeDelta              the size beyond the anchored area (the whole size when both anchors meet)
// The object's local scale (x and y; z is ignored, so a zero z never collapses anything) and its
// rotation about z apply about the pivot. The object's local position is not used by UI elements.
//
// In view assets ("type": "Rect"): "anchorMin", "anchorMax", "pivot", "anchoredPosition" and
// "sizeDelta" (or its alias "size") as [x, y]; "anchor" sets both anchors; "stretch": true fills the
// parent (explicit members written beside it still apply).
#include <glm/vec2.hpp>

#include "engine/core/Component.h"
#include "engine/core/Resources.h"
#include "engine/ui/RectFrame.h"

namespace engine {
class Object;
}

namespace engine::ui {

class Canvas;

class UiRect : public Component {
  public:
    glm::vec2 anchorMin{0.5f};
    glm::vec2 anchorMax{0.5f};
    glm::vec2 pivot{0.5f};
    glm::vec2 anchoredPosition{0.0f};
    glm::vec2 sizeDelta{100.0f, 100.0f};

    // This element's frame given its parent's.
    RectFrame frameIn(const RectFrame& parent) const;
    // The frame of any object, built from its canvas down (objects without a UiRect take their
    // parent's rectangle). Outside a canvas the root is the whole screen at scale 1.
    static RectFrame frameOf(const Object& object);
    RectFrame frame() const { return frameOf(object()); }

    // The current size in local units, and setting it whatever the anchors.
    glm::vec2 size() const { return frame().size; }
    void setSize(glm::vec2 size);
    void setWidth(float width) { setSize({width, size().y}); }
    void setHeight(float height) { setSize({size().x, height}); }
    // Anchors and pivot together: both anchors at `anchor`.
    void setAnchors(glm::vec2 anchor) { anchorMin = anchorMax = anchor; }
    // Fills the parent: anchors at the corners, no size delta, no offset.
    void stretchToParent();

    // The topmost canvas above (or on) this element's object; absent outside any canvas.
    Canvas* canvas() const;
    bool containsScreenPoint(glm::vec2 screen) const { return frame().containsScreenPoint(screen); }

    bool loadProperties(const Json& props, std::string& error) override;
};

// The rectangle of an object, added when it has none.
UiRect& rectOf(Object& object);

}  // namespace engine::ui
