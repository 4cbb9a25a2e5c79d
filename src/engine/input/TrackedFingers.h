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
