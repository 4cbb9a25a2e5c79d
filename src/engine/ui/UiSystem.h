#pragma once
// The UI of one world: its canvases, its event dispatcher, and the two frame hooks that run them.
// Made on first use (the first canvas or dispatcher) and kept as a world service; it also installs
// the CanvasRaycaster as the world's UiRaycaster and registers the UI component types for prefabs.
//
//   start of frame (hook order 100, after platform events and input): the dispatcher sends the
//       frame's pointer events
//   end of frame (hook order -1000, before the renderer): layouts are arranged, then every active
//       canvas emits its quads into the OverlayQueue, one layer per canvas, lowest sorting order first
#include <glm/vec2.hpp>

#include <functional>
#include <memory>
#include <vector>

#include "engine/core/World.h"
#include "engine/ui/DrawContext.h"

namespace engine {
class OverlayQueue;
}

namespace engine::ui {

class Canvas;
class EventDispatcher;

// The state the canvas walk hands from a parent to its children.
struct WalkState {
    DrawContext draw;
    bool raycastBlocked = false;  // an opacity group above does not take touches
};

class UiSystem {
  public:
    static constexpr int kDispatchHookOrder = 100;
    static constexpr int kDrawHookOrder = -1000;

    explicit UiSystem(World& world);
    ~UiSystem();
    UiSystem(const UiSystem&) = delete;
    UiSystem& operator=(const UiSystem&) = delete;

    static UiSystem& ensure(World& world);
    static UiSystem* find(World& world);

    World& world() const { return world_; }

    void addCanvas(Canvas* canvas);
    void removeCanvas(Canvas* canvas);
    // Active root canvases, lowest sorting order first (ties in the order they were enabled).
    std::vector<Canvas*> canvases() const;

    void addDispatcher(EventDispatcher* dispatcher);
    void removeDispatcher(EventDispatcher* dispatcher);
    EventDispatcher* dispatcher() const { return dispatchers_.empty() ? nullptr : dispatchers_.front(); }

    // Arranges every layout of every active canvas now (normally done at the end of each frame).
    void layout();
    // Emits every active canvas into the queue (layout first), replacing what the queue held.
    void draw(OverlayQueue& queue);
    // Every element with a graphic that catches presses under the point, topmost first.
    std::vector<Object*> raycastAll(glm::vec2 screenPoint);

    // Walks the active tree below a canvas in drawing order.
    static void walk(Canvas& canvas, const std::function<void(Object&, const WalkState&)>& visit);

  private:
    struct Hook : World::FrameHook {
        UiSystem* system = nullptr;
        bool dispatch = false;
        void beginFrame(World&) override;
        void endFrame(World&) override;
    };
    World& world_;
    Hook dispatchHook_;
    Hook drawHook_;
    std::vector<Canvas*> canvases_;
    std::vector<EventDispatcher*> dispatchers_;
};

// Registers the UI component types with the ComponentRegistry (idempotent): "Canvas", "Rect",
// "Picture", "RoundedPicture", "Label", "Button", "Slider", "InputField", "ScrollView", "ClipRect",
// "OpacityGroup", "LayoutElement", "VerticalLayout", "SizeFitter", "EventDispatcher", "TouchBlocker". In view
// assets each reads the members named like its fields (colours as [r, g, b, a] or "#RRGGBB(AA)", enumerations
// by name, references to other elements as paths below its own element). UiSystem registers them when made;
// the app calls this at start-up, before any view asset is loaded.
void registerUiComponents();

}  // namespace engine::ui
