#pragma once
// The fingers a pointer backend tracks between frames, and the phase each shows in a frame: the
// backend marks what its platform's events said (down, moved, up, canceled) as they arrive, and at
// the start of a frame publishFingers() turns the marks into this frame's touches. A finger that
// went down and up within one frame still begins; an ended or canceled touch is reported for one
// frame and then dropped.
#include <map>
#include <vector>

#include "engine/input/PointerDevice.h"

namespace engine {

// The primary button's state as frames see it: a press released before any frame saw it still
// shows as pressed for one frame (a touchpad tap or a quick click), so the click is not lost.
class PressLatch {
  public:
    bool pressed() const { return pressed_; }
    void press() {
        pressed_ = pressUnseen_ = true;
        releaseDue_ = false;  // a press right after a quick tap joins it
    }
    void release() {
        if (pressUnseen_)
            releasePending_ = true;
        else
            pressed_ = false;
    }
    void reset() { pressed_ = pressUnseen_ = releasePending_ = releaseDue_ = false; }
    // At the start of a frame: a quick press's release shows from the frame after the one it shows in.
    void beginFrame() {
        if (releaseDue_)
            pressed_ = releaseDue_ = false;
        if (releasePending_) {
            releaseDue_ = true;
            releasePending_ = false;
        }
        pressUnseen_ = false;
    }

  private:
    bool pressed_ = false;
    bool pressUnseen_ = false;     // pressed since the last frame began
    bool releasePending_ = false;  // released before a frame saw the press
    bool releaseDue_ = false;      // that release, shown from the next frame on
};

struct TrackedFinger {
    Touch touch;
    bool began = false, moved = false, ended = false, canceled = false;
};

template <typename Key>
void publishFingers(std::map<Key, TrackedFinger>& fingers, std::vector<Touch>& out) {
    out.clear();
    for (auto it = fingers.begin(); it != fingers.end();) {
        TrackedFinger& f = it->second;
        if (f.canceled)
            f.touch.phase = TouchPhase::Canceled;
        else if (f.began)
            f.touch.phase = TouchPhase::Began;
        else if (f.ended)
            f.touch.phase = TouchPhase::Ended;
        else if (f.moved)
            f.touch.phase = TouchPhase::Moved;
        else
            f.touch.phase = TouchPhase::Stationary;
        out.push_back(f.touch);
        const bool gone = f.canceled || (f.ended && !f.began);
        f.began = f.moved = false;
        if (gone)
            it = fingers.erase(it);
        else
            ++it;
    }
}

}  // namespace engine
