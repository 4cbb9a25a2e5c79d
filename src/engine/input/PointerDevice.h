#pragma once
// The platform's pointer and touch input: one primary pointer (the mouse, or the first finger) and
// the list of active touches. Screen points are in pixels with the origin at the bottom left.
//
// Backends: ScriptedPointer (headless default; tests press, move and release) and the SDL backend of
// the desktop build. Either installs itself as a frame hook so that delta() is the movement since the
// previous frame.
#include <glm/vec2.hpp>

#include <memory>
#include <vector>

namespace engine {

// Phase values as platforms number them; None (0) stands for "no touch".
enum class TouchPhase { None = 0, Began = 1, Moved = 2, Stationary = 3, Ended = 4, Canceled = 5 };

struct Touch {
    int id = 0;
    glm::vec2 position{0.0f};
    TouchPhase phase = TouchPhase::None;
};

class PointerDevice {
  public:
    virtual ~PointerDevice() = default;
    virtual bool present() const = 0;  // a pointer device exists
    virtual bool pressed() const = 0;  // the primary pointer is down
    virtual glm::vec2 position() const = 0;
    virtual glm::vec2 delta() const = 0;  // movement since the previous frame
    virtual std::vector<Touch> touches() const = 0;
    virtual bool touchSupported() const = 0;
    virtual void enableMultiTouch() = 0;

    static std::unique_ptr<PointerDevice> createDefault();
};

}  // namespace engine
