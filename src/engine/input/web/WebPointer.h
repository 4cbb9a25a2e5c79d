#pragma once
// Pointer and touch input from the browser's events (html5.h), the web build's PointerDevice. The
// fingers are the touches, and the first finger down is also the primary pointer, as a phone's
// platform reports it; a mouse drives the primary pointer where there is one. The app forwards the
// canvas's events as they arrive between frames; installed as a frame hook, beginFrame() fixes this
// frame's touch phases (an ended touch is reported for one frame, then dropped) and endFrame() marks
// the point delta() is measured from. A press and release that fall between two frames still show
// as pressed for one frame and released the next.
//
// Event coordinates are CSS pixels from the canvas's top left; they become drawing-buffer pixels
// with the origin at the bottom left, using the canvas height and pixel ratio of setMetrics().
#include <map>

#include "engine/core/World.h"
#include "engine/input/PointerDevice.h"
#include "engine/input/TrackedFingers.h"

namespace engine {

class WebPointer final : public PointerDevice, public World::FrameHook {
  public:
    WebPointer() { order = -50; }  // after the app's frame start (-100), before game code

    bool present() const override { return true; }
    bool pressed() const override { return button_.pressed(); }
    glm::vec2 position() const override { return position_; }
    glm::vec2 delta() const override { return position_ - lastFramePosition_; }
    std::vector<Touch> touches() const override { return published_; }
    bool touchSupported() const override { return touchSeen_; }
    void enableMultiTouch() override { multiTouch_ = true; }

    void setMetrics(float cssHeight, float pixelRatio);

    // Events, in CSS pixels from the canvas's top left.
    void fingerDown(long id, float x, float y);
    void fingerMoved(long id, float x, float y);
    void fingerUp(long id, float x, float y, bool canceled);
    void mouseMoved(float x, float y);
    void mouseButton(bool down, float x, float y);
    // The page lost focus or was hidden: every touch is canceled and the button let go.
    void cancelAll();

    void beginFrame(World&) override;
    void endFrame(World&) override { lastFramePosition_ = position_; }

  private:
    glm::vec2 fromCss(float x, float y) const;
    void press(glm::vec2 at);
    void release(glm::vec2 at);

    using Finger = TrackedFinger;
    float cssHeight_ = 960.0f;
    float pixelRatio_ = 1.0f;
    PressLatch button_;
    bool multiTouch_ = false;
    bool touchSeen_ = false;
    long primaryFinger_ = -1;  // the finger that drives the primary pointer
    glm::vec2 position_{0.0f};
    glm::vec2 lastFramePosition_{0.0f};
    std::map<long, Finger> fingers_;
    std::vector<Touch> published_;
    int nextTouchId_ = 0;
};

}  // namespace engine
