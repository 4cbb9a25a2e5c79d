#pragma once
// The UI event dispatcher object: turns the primary pointer of the PointerDevice into pointer events
// for the UI (hover, press, click, drag, wheel) and keeps the selected element (the focused input
// field). On a touch screen nothing is hovered between touches. One per world is used (the first enabled
// one). Its presence is what makes the UI raycaster report itself present to input.
//
// It runs in the UI frame hook at the start of each frame, after the platform events and input
// state, so selectables see this frame's pointer in their update.
#include <glm/vec2.hpp>

#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Ref.h"
#include "engine/ui/PointerHandler.h"

namespace engine::ui {

class EventDispatcher : public Component {
  public:
    float dragThreshold = 10.0f;  // pixels

    // Wheel movement to deliver at the pointer on the next frame (the platform calls this).
    void injectScroll(glm::vec2 delta) { pendingScroll_ += delta; }
    // The topmost element under the pointer when the frame's events were dispatched.
    Object* currentObject() const { return current_.get(); }
    Component* selected() const { return selected_.get(); }
    void setSelected(Component* component);

    void process();

    static EventDispatcher* ensure(World& world, bool persistent = true);

  protected:
    void awake() override;
    void onEnable() override;
    void onDisable() override;

  private:
    struct Receiver {
        Ref<Component> component;
        PointerHandler* handler = nullptr;
        explicit operator bool() const { return component.get() != nullptr; }
        bool operator==(const Receiver& o) const { return component.get() == o.component.get(); }
    };
    static Receiver receiverFor(Object* hit, PointerEventKind kind);
    static void send(const Receiver& r, PointerEventKind kind, const PointerEvent& e);
    void updateHover(Object* top, const PointerEvent& e);
    void resetPress();

    Ref<Object> current_;
    Ref<Component> selected_;
    std::vector<Receiver> hovered_;
    Receiver press_, click_, drag_;
    bool dragging_ = false;
    bool wasDown_ = false;
    bool hasLast_ = false;
    glm::vec2 last_{0.0f};
    glm::vec2 pressPosition_{0.0f};
    glm::vec2 pendingScroll_{0.0f};
};

}  // namespace engine::ui
