/*
 * Turns the pointer's state into UI events once per frame. process raycasts, updates hover, then
 * compares down with wasDown_ to tell press, hold and release apart, and delivers the wheel last.
 * The receivers of press, click and drag are looked up when the press starts and kept until it
 * ends, wherever the pointer goes meanwhile.
 */
#include "engine/ui/EventDispatcher.h"

#include <algorithm>
#include <glm/geometric.hpp>

#include "engine/core/Object.h"
#include "engine/core/World.h"
#include "engine/input/ScriptedPointer.h"  // PointerDevice and its headless default
#include "engine/ui/Selectable.h"
#include "engine/ui/UiSystem.h"

namespace engine::ui {

// Walks from the hit element towards the root, and the first active component that handles this
// kind wins. Each kind is looked up separately, so a child may take the press while an ancestor
// takes the drag.
EventDispatcher::Receiver EventDispatcher::receiverFor(Object* hit, PointerEventKind kind) {
    for (Object* o = hit; o; o = o->parent()) {
        for (const auto& c : o->components()) {
            if (c->destroyed() || !c->isActiveAndEnabled())
                continue;
            if (auto* h = dynamic_cast<PointerHandler*>(c.get()); h && h->handlesPointer(kind))
                return Receiver{Ref<Component>(c.get()), h};
        }
    }
    return {};
}

void EventDispatcher::send(const Receiver& r, PointerEventKind kind, const PointerEvent& e) {
    if (r)
        r.handler->onPointer(kind, e);
}

void EventDispatcher::setSelected(Component* component) {
    if (selected_.get() == component)
        return;
    Component* old = selected_.get();
    // Stored before the callbacks run: an input field losing focus checks selected() and must not
    // clear the new selection.
    selected_ = component;
    if (auto* s = dynamic_cast<Selectable*>(old))
        s->onDeselect();
    if (auto* s = dynamic_cast<Selectable*>(component))
        s->onSelect();
}

// Every Enter handler from the top element up to the root is hovered. Going from an icon in a
// panel to the bare panel sends Exit to the icon and nothing to the panel.
void EventDispatcher::updateHover(Object* top, const PointerEvent& e) {
    std::vector<Receiver> now;
    for (Object* o = top; o; o = o->parent())
        for (const auto& c : o->components()) {
            if (c->destroyed() || !c->isActiveAndEnabled())
                continue;
            if (auto* h = dynamic_cast<PointerHandler*>(c.get());
                h && h->handlesPointer(PointerEventKind::Enter))
                now.push_back(Receiver{Ref<Component>(c.get()), h});
        }
    for (const Receiver& r : hovered_)
        if (r && std::find(now.begin(), now.end(), r) == now.end())
            send(r, PointerEventKind::Exit, e);
    for (const Receiver& r : now)
        if (std::find(hovered_.begin(), hovered_.end(), r) == hovered_.end())
            send(r, PointerEventKind::Enter, e);
    hovered_ = std::move(now);
}

void EventDispatcher::resetPress() {
    press_ = {};
    click_ = {};
    drag_ = {};
    dragging_ = false;
}

void EventDispatcher::process() {
    PointerDevice& pointer = world().services().get<PointerDevice>();
    UiSystem& ui = UiSystem::ensure(world());
    const bool present = pointer.present();
    const glm::vec2 pos = present ? pointer.position() : glm::vec2(0.0f);
    const bool down = present && pointer.pressed();

    PointerEvent e;
    e.position = pos;
    // Zero on the first frame with a pointer, so its appearance is not taken for a movement.
    e.delta = hasLast_ ? pos - last_ : glm::vec2(0.0f);
    e.pressPosition = pressPosition_;
    Object* top = nullptr;
    if (present) {
        const auto hits = ui.raycastAll(pos);
        if (!hits.empty())
            top = hits.front();
    }
    e.hit = top;
    current_ = top;
    // A finger that has lifted is over nothing: on touch screens only a held press hovers.
    const bool hovering = present && (down || !pointer.touchSupported());
    updateHover(hovering ? top : nullptr, e);

    if (down && !wasDown_) {
        resetPress();
        pressPosition_ = e.pressPosition = pos;
        press_ = receiverFor(top, PointerEventKind::Down);
        click_ = receiverFor(top, PointerEventKind::Click);
        drag_ = receiverFor(top, PointerEventKind::BeginDrag);
        // Pressing something that is not selectable, or nothing at all, clears the selection.
        Component* select = press_ ? press_.component.get() : click_.component.get();
        setSelected(dynamic_cast<Selectable*>(select) ? select : nullptr);
        send(press_, PointerEventKind::Down, e);
        if (drag_ && !drag_.handler->usesDragThreshold()) {
            dragging_ = true;
            send(drag_, PointerEventKind::BeginDrag, e);
        }
    } else if (down && wasDown_) {
        // With the threshold at 10, a press at (100, 100) starts dragging at (106, 108), exactly
        // 10 pixels away.
        if (drag_ && !dragging_ && glm::length(pos - pressPosition_) >= dragThreshold) {
            // The drag follows the pointer from here on; the travel under the threshold is not
            // replayed.
            dragging_ = true;
            send(drag_, PointerEventKind::BeginDrag, e);
            // When another receiver takes the drag, the pressed one gets its Up now and the click
            // is dropped, so dragging a list by one of its buttons does not click the button.
            if (!(press_ == drag_)) {
                send(press_, PointerEventKind::Up, e);
                press_ = {};
                click_ = {};
            }
        } else if (dragging_ && e.delta != glm::vec2(0.0f)) {
            send(drag_, PointerEventKind::Drag, e);
        }
    } else if (!down && wasDown_) {
        send(press_, PointerEventKind::Up, e);
        // A click needs the release over the same receiver. A pointer that disappears while held
        // also ends here, with no element under it and so no click.
        if (click_ && receiverFor(top, PointerEventKind::Click) == click_)
            send(click_, PointerEventKind::Click, e);
        if (dragging_)
            send(drag_, PointerEventKind::EndDrag, e);
        resetPress();
    }

    if (pendingScroll_ != glm::vec2(0.0f)) {
        e.scrollDelta = pendingScroll_;
        // Cleared even if nothing takes it, so wheel movement is not carried over to a later
        // frame.
        pendingScroll_ = glm::vec2(0.0f);
        send(receiverFor(top, PointerEventKind::Scroll), PointerEventKind::Scroll, e);
    }
    wasDown_ = down;
    last_ = pos;
    hasLast_ = present;
}

EventDispatcher* EventDispatcher::ensure(World& world, bool persistent) {
    if (UiSystem* s = UiSystem::find(world))
        if (EventDispatcher* d = s->dispatcher())
            return d;
    Object* o = world.createObject("UiEventDispatcher");
    o->setPersistent(persistent);
    return o->addComponent<EventDispatcher>();
}

void EventDispatcher::awake() {
    UiSystem::ensure(world());
}
void EventDispatcher::onEnable() {
    UiSystem::ensure(world()).addDispatcher(this);
}
// Drops hover and press without sending Exit or Up. With wasDown_ reset, a pointer still held
// after enabling counts as a new press.
void EventDispatcher::onDisable() {
    if (UiSystem* s = UiSystem::find(world()))
        s->removeDispatcher(this);
    hovered_.clear();
    resetPress();
    wasDown_ = false;
}

}  // namespace engine::ui
