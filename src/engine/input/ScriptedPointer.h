#pragma once
// Headless pointer driven by tests: press, move, release and touches take effect at once; delta()
// is the movement between the last two endFrame() calls (call it once per frame, or install it with
// World::addFrameHook, which does so at the end of each frame).
#include "engine/core/World.h"
#include "engine/input/PointerDevice.h"

namespace engine {

class ScriptedPointer final : public PointerDevice, public World::FrameHook {
  public:
    bool present() const override { return present_; }
    bool pressed() const override { return pressed_; }
    glm::vec2 position() const override { return position_; }
    glm::vec2 delta() const override { return position_ - lastFramePosition_; }
    std::vector<Touch> touches() const override { return touches_; }
    bool touchSupported() const override { return touchSupported_; }
    void enableMultiTouch() override { multiTouchEnabled_ = true; }

    void press(glm::vec2 at) {
        position_ = at;
        pressed_ = true;
    }
    void moveTo(glm::vec2 to) { position_ = to; }
    void release() { pressed_ = false; }
    void setPresent(bool present) { present_ = present; }
    void setTouches(std::vector<Touch> touches) { touches_ = std::move(touches); }
    void setTouchSupported(bool supported) { touchSupported_ = supported; }
    bool multiTouchEnabled() const { return multiTouchEnabled_; }

    void endFrame(World&) override { lastFramePosition_ = position_; }

  private:
    bool present_ = true;
    bool pressed_ = false;
    bool touchSupported_ = false;
    bool multiTouchEnabled_ = false;
    glm::vec2 position_{0.0f};
    glm::vec2 lastFramePosition_{0.0f};
    std::vector<Touch> touches_;
};

}  // namespace engine
