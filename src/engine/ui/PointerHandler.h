#pragma once
// Pointer events a UI component takes. The event dispatcher finds the receiver of each kind by
// starting at the topmost element under the pointer and walking up its parents to the first active
// component that handles that kind, so a press on a button's label reaches the button.
//
// Per press: Down, then (after the pointer travelled the drag threshold, or at once for handlers
// that skip it) BeginDrag, Drag every frame it moves, and at release Up, Click (when the release is
// over the same click receiver) and EndDrag. A drag taken by another receiver than the press (a
// scroll view around a button) cancels the press: the button gets Up and no Click.
#include <glm/vec2.hpp>

namespace engine {
class Object;
}

namespace engine::ui {

enum class PointerEventKind { Enter, Exit, Down, Up, Click, BeginDrag, Drag, EndDrag, Scroll };

struct PointerEvent {
    glm::vec2 position{0.0f};       // screen pixels, bottom-left origin
    glm::vec2 delta{0.0f};          // movement since the previous frame, pixels
    glm::vec2 pressPosition{0.0f};  // where the press began
    glm::vec2 scrollDelta{0.0f};    // wheel steps (y > 0: away from the user)
    Object* hit = nullptr;          // the topmost element under the pointer, if any
};

class PointerHandler {
  public:
    virtual ~PointerHandler() = default;
    virtual bool handlesPointer(PointerEventKind kind) const = 0;
    virtual void onPointer(PointerEventKind kind, const PointerEvent& event) = 0;
    // Sliders drag from the first pixel; everything else waits for the dispatcher's threshold.
    virtual bool usesDragThreshold() const { return true; }
};

}  // namespace engine::ui
