#pragma once
// Pointer and touch input from SDL events. The mouse (and SDL's mouse emulation of the first finger)
// is the primary pointer; fingers are the touches. The app feeds every SDL event to handleEvent()
// while it pumps events at the start of a frame; installed as a frame hook, beginFrame() then fixes
// this frame's touch phases (Began, Moved, Stationary, Ended or Canceled; an ended touch is reported
// for one frame and then dropped) and endFrame() marks the point delta() is measured from.
//
// A mouse press released before any frame saw it (a touchpad tap, a quick click: both events in one
// pump) still shows as pressed for one frame and released the next, so the click is not lost.
//
// Window coordinates (top-left origin, window units) become pixels of the drawable with the origin
// at the bottom left, using the window size and pixel ratio given by setWindowMetrics().
#include <SDL.h>

#include <map>

#include "engine/core/World.h"
#include "engine/input/PointerDevice.h"
#include "engine/input/TrackedFingers.h"

namespace engine {

class SdlPointer final : public PointerDevice, public World::FrameHook {
  public:
    SdlPointer() { order = -50; }  // after the app's event pump (-100), before game code

    bool present() const override { return true; }
    bool pressed() const override { return button_.pressed(); }
    glm::vec2 position() const override { return position_; }
    glm::vec2 delta() const override { return position_ - lastFramePosition_; }
    std::vector<Touch> touches() const override { return published_; }
    bool touchSupported() const override;
    void enableMultiTouch() override { multiTouch_ = true; }
    bool multiTouchEnabled() const { return multiTouch_; }

    void setWindowMetrics(int windowWidth, int windowHeight, float pixelRatio);
    // Returns true when the event was a pointer or touch event.
    bool handleEvent(const SDL_Event& event);

    void beginFrame(World&) override;
    void endFrame(World&) override { lastFramePosition_ = position_; }

  private:
    glm::vec2 fromWindow(float x, float y) const;
    glm::vec2 fromNormalised(float x, float y) const;

    using Finger = TrackedFinger;
    int windowWidth_ = 540, windowHeight_ = 960;
    float pixelRatio_ = 1.0f;
    PressLatch button_;
    bool multiTouch_ = false;
    glm::vec2 position_{0.0f};
    glm::vec2 lastFramePosition_{0.0f};
    std::map<SDL_FingerID, Finger> fingers_;
    std::vector<Touch> published_;
    int nextTouchId_ = 0;
};

}  // namespace engine
