/*
 * Turns SDL mouse, finger and focus events into a primary pointer position, a latched left button
 * and a map of fingers. handleEvent() records positions and flags as events arrive; beginFrame()
 * then turns them into the button state and touch list that game code reads. Positions are
 * converted on arrival with the metrics of that moment, so setWindowMetrics() has to come before
 * the events of a resized window.
 */
#include "engine/input/sdl/SdlPointer.h"

namespace engine {

bool SdlPointer::touchSupported() const {
    return SDL_GetNumTouchDevices() > 0;
}

void SdlPointer::setWindowMetrics(int windowWidth, int windowHeight, float pixelRatio) {
    windowWidth_ = windowWidth;
    windowHeight_ = windowHeight;
    // A zero, negative or NaN ratio becomes 1, since it would collapse or mirror every position.
    pixelRatio_ = pixelRatio > 0.0f ? pixelRatio : 1.0f;
}

glm::vec2 SdlPointer::fromWindow(float x, float y) const {
    return {x * pixelRatio_, (static_cast<float>(windowHeight_) - y) * pixelRatio_};
}

// Scales 0..1 finger coordinates to window units first. In a 540x960 window at ratio 2, (0.5,
// 0.25) becomes (270, 240), then (540, 1440).
glm::vec2 SdlPointer::fromNormalised(float x, float y) const {
    return fromWindow(x * static_cast<float>(windowWidth_), y * static_cast<float>(windowHeight_));
}

bool SdlPointer::handleEvent(const SDL_Event& e) {
    switch (e.type) {
        case SDL_MOUSEMOTION:
            position_ = fromWindow(static_cast<float>(e.motion.x), static_cast<float>(e.motion.y));
            return true;
        case SDL_MOUSEBUTTONDOWN:
        case SDL_MOUSEBUTTONUP:
            if (e.button.button != SDL_BUTTON_LEFT)
                return true;
            position_ = fromWindow(static_cast<float>(e.button.x), static_cast<float>(e.button.y));
            if (e.type == SDL_MOUSEBUTTONDOWN)
                button_.press();
            else
                button_.release();
            return true;
        case SDL_FINGERDOWN: {
            Finger& f = fingers_[e.tfinger.fingerId];
            // The map may still hold an earlier touch under this SDL id; the reset clears its
            // flags before the new touch id is given.
            f = Finger{};
            f.touch.id = nextTouchId_++;
            f.touch.position = fromNormalised(e.tfinger.x, e.tfinger.y);
            f.began = true;
            return true;
        }
        case SDL_FINGERMOTION: {
            auto it = fingers_.find(e.tfinger.fingerId);
            if (it == fingers_.end())
                return true;
            it->second.touch.position = fromNormalised(e.tfinger.x, e.tfinger.y);
            it->second.moved = true;
            return true;
        }
        case SDL_FINGERUP: {
            auto it = fingers_.find(e.tfinger.fingerId);
            if (it == fingers_.end())
                return true;
            it->second.touch.position = fromNormalised(e.tfinger.x, e.tfinger.y);
            // The entry stays in the map so that publishFingers() can still report the end of the
            // touch.
            it->second.ended = true;
            return true;
        }
        case SDL_WINDOWEVENT:
            // A window that loses focus loses its touches and any held button with them.
            if (e.window.event == SDL_WINDOWEVENT_FOCUS_LOST) {
                for (auto& [id, f] : fingers_)
                    f.canceled = true;
                button_.reset();
            }
            return false;
        default:
            return false;
    }
}

void SdlPointer::beginFrame(World&) {
    button_.beginFrame();
    publishFingers(fingers_, published_);
}

}  // namespace engine
