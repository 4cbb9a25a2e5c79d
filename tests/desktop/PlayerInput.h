#pragma once
// A player's hands on the real window: presses, drags, taps, typed text, keys and wheel steps sent
// as SDL events into the queue the app pumps at the start of each frame, at window points computed
// from what is drawn (a world point through the main camera, a UI element's rectangle), with the
// world advanced by whole frames on the fixed step (the stepped clock; nothing sleeps).
//
// Window points are window units with the origin at the top left, as SDL reports the mouse.
// Drawable pixels (the renderer's, bottom-left origin) convert through the window's pixel ratio.
#include <gtest/gtest.h>

#include <SDL.h>
#include <glm/geometric.hpp>
#include <glm/vec2.hpp>
#include <glm/vec3.hpp>
#include <glm/vec4.hpp>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>
#include <string>
#include <string_view>

#include "engine/app/DesktopApp.h"
#include "engine/core/Object.h"
#include "engine/core/World.h"
#include "engine/render/Camera.h"
#include "engine/ui/RectFrame.h"
#include "engine/ui/UiRect.h"

namespace engine::testing {

class PlayerInput {
  public:
    explicit PlayerInput(DesktopApp& app, World& world, double frameSeconds = 1.0 / 60.0)
        : app_(app), world_(world), step_(frameSeconds) {}

    // Whole frames of the world at the fixed step.
    void frames(int n) {
        for (int i = 0; i < n; ++i)
            app_.frame(step_);
    }
    void seconds(double s) { frames(static_cast<int>(std::lround(s / step_))); }
    // Frames until `done` holds, at most `limit`; whether it held.
    bool until(const std::function<bool()>& done, int limit = 600) {
        for (int i = 0; i < limit; ++i) {
            if (done())
                return true;
            app_.frame(step_);
        }
        return done();
    }

    // --- Where things are drawn -----------------------------------------------------------------

    // Drawable pixels (bottom-left origin) to window units (top-left origin), and back.
    glm::vec2 windowFromPixels(glm::vec2 px) const {
        const float ratio = pixelRatio();
        int w = 0, h = 0;
        SDL_GL_GetDrawableSize(app_.window(), &w, &h);
        return {px.x / ratio, (static_cast<float>(h) - px.y) / ratio};
    }
    glm::vec2 pixelsFromWindow(glm::vec2 at) const {
        const float ratio = pixelRatio();
        int w = 0, h = 0;
        SDL_GL_GetDrawableSize(app_.window(), &w, &h);
        return {at.x * ratio, static_cast<float>(h) - at.y * ratio};
    }
    // Where a world point is drawn by the main camera, in window units.
    glm::vec2 windowPointOf(const glm::vec3& worldPoint) const {
        Camera* camera = Camera::main(world_);
        EXPECT_NE(camera, nullptr) << "no main camera";
        if (!camera)
            return {};
        const glm::vec3 s = camera->worldToScreenPoint(worldPoint);
        return windowFromPixels({s.x, s.y});
    }
    // A UI element's drawn rectangle in window units: x0, y0 (top left), x1, y1 (bottom right).
    glm::vec4 windowRectOf(const Object& element) const {
        const glm::vec4 b = ui::UiRect::frameOf(element).screenBounds();
        const glm::vec2 topLeft = windowFromPixels({b.x, b.w});
        const glm::vec2 bottomRight = windowFromPixels({b.z, b.y});
        return {topLeft.x, topLeft.y, bottomRight.x, bottomRight.y};
    }
    glm::vec2 centreOf(const Object& element) const {
        const glm::vec4 r = windowRectOf(element);
        return {(r.x + r.z) * 0.5f, (r.y + r.w) * 0.5f};
    }
    glm::ivec2 windowSize() const {
        int w = 0, h = 0;
        SDL_GetWindowSize(app_.window(), &w, &h);
        return {w, h};
    }

    // --- The pointer ---------------------------------------------------------------------------

    void press(glm::vec2 at) { button(SDL_MOUSEBUTTONDOWN, at); }
    void release(glm::vec2 at) { button(SDL_MOUSEBUTTONUP, at); }
    void moveTo(glm::vec2 at) {
        SDL_Event e{};
        e.type = SDL_MOUSEMOTION;
        e.motion.x = static_cast<Sint32>(std::lround(at.x));
        e.motion.y = static_cast<Sint32>(std::lround(at.y));
        e.motion.xrel = e.motion.x - static_cast<Sint32>(std::lround(at_.x));
        e.motion.yrel = e.motion.y - static_cast<Sint32>(std::lround(at_.y));
        e.motion.state = held_ ? SDL_BUTTON_LMASK : 0;
        push(e);
        at_ = at;
    }
    // Press and release without travel, a couple of frames apart, as a finger taps.
    void tap(glm::vec2 at) {
        moveTo(at);
        press(at);
        frames(2);
        release(at);
        frames(2);
    }
    void tap(const Object& element) { tap(centreOf(element)); }
    // Press, travel to `to` in `steps` frames, hold there for `hold` frames and release; the finger
    // stops before lifting, so nothing flings.
    void drag(glm::vec2 from, glm::vec2 to, int steps = 10, int hold = 4) {
        moveTo(from);
        press(from);
        frames(3);
        for (int k = 1; k <= steps; ++k) {
            moveTo(from + (to - from) * (static_cast<float>(k) / static_cast<float>(steps)));
            frames(1);
        }
        frames(hold);
        release(to);
        frames(2);
    }
    // A quick swipe released while still moving: the travel in a few frames, no hold.
    void fling(glm::vec2 from, glm::vec2 to, int steps = 4) {
        moveTo(from);
        press(from);
        frames(1);
        for (int k = 1; k <= steps; ++k) {
            moveTo(from + (to - from) * (static_cast<float>(k) / static_cast<float>(steps)));
            frames(1);
        }
        release(to);
        frames(1);
    }

    // --- The keyboard and the wheel ------------------------------------------------------------

    // Typed text, as the platform's text entry sends it (one event per character).
    void type(std::string_view text) {
        for (std::size_t i = 0; i < text.size();) {
            std::size_t n = 1;  // whole UTF-8 sequences
            while (i + n < text.size() && (static_cast<unsigned char>(text[i + n]) & 0xC0) == 0x80)
                ++n;
            SDL_Event e{};
            e.type = SDL_TEXTINPUT;
            std::memcpy(e.text.text, text.data() + i, std::min(n, sizeof(e.text.text) - 1));
            push(e);
            frames(1);
            i += n;
        }
    }
    void key(SDL_Keycode key, Uint16 mod = KMOD_NONE) {
        SDL_Event e{};
        e.type = SDL_KEYDOWN;
        e.key.state = SDL_PRESSED;
        e.key.keysym.sym = key;
        e.key.keysym.scancode = SDL_GetScancodeFromKey(key);
        e.key.keysym.mod = mod;
        push(e);
        e.type = SDL_KEYUP;
        e.key.state = SDL_RELEASED;
        push(e);
        frames(1);
    }
    // Wheel steps with the pointer at `at`: positive y scrolls away from the user (content down).
    void scroll(glm::vec2 at, int stepsY, int stepsX = 0) {
        moveTo(at);
        frames(1);
        SDL_Event e{};
        e.type = SDL_MOUSEWHEEL;
        e.wheel.x = stepsX;
        e.wheel.y = stepsY;
        e.wheel.direction = SDL_MOUSEWHEEL_NORMAL;
        push(e);
        frames(1);
    }

  private:
    float pixelRatio() const {
        int w = 0, h = 0, pw = 0, ph = 0;
        SDL_GetWindowSize(app_.window(), &w, &h);
        SDL_GL_GetDrawableSize(app_.window(), &pw, &ph);
        return w > 0 ? static_cast<float>(pw) / static_cast<float>(w) : 1.0f;
    }
    void button(Uint32 type, glm::vec2 at) {
        SDL_Event e{};
        e.type = type;
        e.button.button = SDL_BUTTON_LEFT;
        e.button.x = static_cast<Sint32>(std::lround(at.x));
        e.button.y = static_cast<Sint32>(std::lround(at.y));
        e.button.state = type == SDL_MOUSEBUTTONDOWN ? SDL_PRESSED : SDL_RELEASED;
        e.button.clicks = 1;
        held_ = type == SDL_MOUSEBUTTONDOWN;
        at_ = at;
        push(e);
    }
    static void push(SDL_Event& e) { ASSERT_EQ(SDL_PushEvent(&e), 1) << SDL_GetError(); }

    DesktopApp& app_;
    World& world_;
    double step_;
    glm::vec2 at_{0.0f};
    bool held_ = false;
};

}  // namespace engine::testing
