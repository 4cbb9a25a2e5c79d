/*
 * Turns browser touch and mouse events into a finger map and one primary pointer. Event methods
 * update positions and flags between frames, and beginFrame() settles the button and publishes the
 * touches. While primaryFinger_ holds a finger's id, mouse input is ignored.
 */
#include "engine/input/web/WebPointer.h"

namespace engine {

void WebPointer::setMetrics(float cssHeight, float pixelRatio) {
    cssHeight_ = cssHeight;
    pixelRatio_ = pixelRatio > 0.0f ? pixelRatio : 1.0f;
}

glm::vec2 WebPointer::fromCss(float x, float y) const {
    // Flips y before scaling: at height 960 and ratio 2, (10, 20) becomes (20, 1880).
    return {x * pixelRatio_, (cssHeight_ - y) * pixelRatio_};
}

void WebPointer::press(glm::vec2 at) {
    position_ = at;
    button_.press();
}

void WebPointer::release(glm::vec2 at) {
    position_ = at;
    button_.release();
}

void WebPointer::fingerDown(long id, float x, float y) {
    touchSeen_ = true;
    Finger& f = fingers_[id];
    f = Finger{};
    f.touch.id = nextTouchId_++;
    f.touch.position = fromCss(x, y);
    f.began = true;
    // A further finger is tracked as a touch but leaves the pointer alone. When the primary finger
    // lifts, those still down don't inherit the pointer; the next new finger takes it.
    if (primaryFinger_ < 0) {
        primaryFinger_ = id;
        press(f.touch.position);
    }
}

void WebPointer::fingerMoved(long id, float x, float y) {
    auto it = fingers_.find(id);
    if (it == fingers_.end())
        return;
    it->second.touch.position = fromCss(x, y);
    it->second.moved = true;
    if (id == primaryFinger_)
        position_ = it->second.touch.position;
}

void WebPointer::fingerUp(long id, float x, float y, bool canceled) {
    auto it = fingers_.find(id);
    if (it == fingers_.end())
        return;
    it->second.touch.position = fromCss(x, y);
    (canceled ? it->second.canceled : it->second.ended) = true;
    if (id == primaryFinger_) {
        // Frees the pointer for the mouse or a new finger; a canceled touch releases the button
        // too.
        primaryFinger_ = -1;
        release(it->second.touch.position);
    }
}

void WebPointer::mouseMoved(float x, float y) {
    if (primaryFinger_ < 0)
        position_ = fromCss(x, y);
}

void WebPointer::mouseButton(bool down, float x, float y) {
    if (primaryFinger_ >= 0)
        return;  // the finger drives the pointer
    if (down)
        press(fromCss(x, y));
    else
        release(fromCss(x, y));
}

void WebPointer::cancelAll() {
    for (auto& [id, f] : fingers_)
        f.canceled = true;
    // Without this, mouse input would stay blocked if the canceled finger's up event never came.
    primaryFinger_ = -1;
    button_.reset();
}

void WebPointer::beginFrame(World&) {
    button_.beginFrame();
    publishFingers(fingers_, published_);
}

}  // namespace engine
