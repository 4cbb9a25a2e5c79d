// The SDL pointer backend on its own, fed SDL events directly (no window needed).
#include <gtest/gtest.h>

#include <vector>

#include "engine/input/sdl/SdlPointer.h"
#include "support/SteppedWorld.h"

namespace engine::testing {
namespace {

// Feeds hand-built SDL events to the pointer backend and checks what it reports before and after
// each stepped frame. The pointer is registered as a frame hook, so `world.frame()` is what
// advances touch phases, resets the delta and lets a short tap end. The window is 400 x 800 points
// at ratio 2, and positions are expected in pixels from the bottom left. Mouse events carry points
// from the top left, while finger events carry fractions of the window.
class SdlPointerTest : public ::testing::Test {
  protected:
    void SetUp() override {
        pointer.setWindowMetrics(400, 800, 2.0f);  // a high-DPI window: 800 x 1600 pixels
        world->addFrameHook(&pointer);
    }
    void finger(Uint32 type, SDL_FingerID id, float x, float y) {
        SDL_Event e{};
        e.type = type;
        e.tfinger.fingerId = id;
        e.tfinger.x = x;
        e.tfinger.y = y;
        pointer.handleEvent(e);
    }
    void mouse(Uint32 type, int x, int y) {
        SDL_Event e{};
        e.type = type;
        // SDL_Event is a union, so only the member that belongs to the type may be filled: motion
        // for a move, button for a press or release.
        if (type == SDL_MOUSEMOTION) {
            e.motion.x = x;
            e.motion.y = y;
        } else {
            e.button.button = SDL_BUTTON_LEFT;
            e.button.x = x;
            e.button.y = y;
        }
        pointer.handleEvent(e);
    }
    std::vector<TouchPhase> phases() const {
        std::vector<TouchPhase> out;
        for (const Touch& t : pointer.touches())
            out.push_back(t.phase);
        return out;
    }

    SteppedWorld world;
    SdlPointer pointer;
};

TEST_F(SdlPointerTest, MouseIsThePrimaryPointerInDrawablePixelsFromTheBottomLeft) {
    mouse(SDL_MOUSEBUTTONDOWN, 100, 200);
    EXPECT_TRUE(pointer.pressed());
    // x is 100 * 2 = 200, and y is flipped before scaling: (800 - 200) * 2 = 1200.
    EXPECT_EQ(pointer.position(), glm::vec2(200, 1200));
    // This frame makes (200, 1200) the starting point of the delta. The move to (110, 150) lands
    // on (220, 1300), which gives (20, 100) before another frame runs.
    world.frame();
    mouse(SDL_MOUSEMOTION, 110, 150);
    EXPECT_EQ(pointer.delta(), glm::vec2(20, 100)) << "movement since the previous frame";
    world.frame();
    EXPECT_EQ(pointer.delta(), glm::vec2(0));

    // Built by hand because `mouse()` fills in the left button for every press and release.
    SDL_Event right{};
    right.type = SDL_MOUSEBUTTONUP;
    right.button.button = SDL_BUTTON_RIGHT;
    pointer.handleEvent(right);
    EXPECT_TRUE(pointer.pressed()) << "only the left button is the pointer";
    mouse(SDL_MOUSEBUTTONUP, 110, 150);
    EXPECT_FALSE(pointer.pressed());
}

TEST_F(SdlPointerTest, APressReleasedBeforeAFrameSawItStillShowsForOneFrame) {
    // Each case: the mouse events of each frame's pump, and pressed() once that frame began.
    enum Ev { Down, Up, FocusLost };
    struct Case {
        const char* name;
        std::vector<std::vector<Ev>> pumps;
        std::vector<bool> pressed;
    };
    // Entry i of pressed belongs to pump i. In the fourth case the first frame still shows the
    // finished tap, the new Down keeps the second pressed, and Up clears the third. Focus lost in
    // the same pump drops the tap before any frame shows it.
    const Case cases[] = {
        {"a tap: down and up in one pump", {{Down, Up}, {}, {}}, {true, false, false}},
        {"a held press", {{Down}, {}, {Up}, {}}, {true, true, false, false}},
        {"two taps in one pump are one click", {{Down, Up, Down, Up}, {}}, {true, false}},
        {"a tap, then a press in the next pump", {{Down, Up}, {Down}, {Up}}, {true, true, false}},
        {"a tap cut off by losing focus", {{Down, Up, FocusLost}, {}}, {false, false}},
        {"a tap, focus lost before its release shows", {{Down, Up}, {FocusLost}}, {true, false}},
    };
    // The cases share one pointer, so each has to end released or it would leak a press into the
    // next.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_EQ(c.pumps.size(), c.pressed.size());
        for (std::size_t i = 0; i < c.pumps.size(); ++i) {
            for (Ev ev : c.pumps[i]) {
                if (ev == FocusLost) {
                    SDL_Event e{};
                    e.type = SDL_WINDOWEVENT;
                    e.window.event = SDL_WINDOWEVENT_FOCUS_LOST;
                    pointer.handleEvent(e);
                } else {
                    mouse(ev == Down ? SDL_MOUSEBUTTONDOWN : SDL_MOUSEBUTTONUP, 30, 40);
                }
            }
            world.frame();
            EXPECT_EQ(pointer.pressed(), c.pressed[i]) << "frame " << i;
        }
        // (30 * 2, (800 - 40) * 2) = (60, 1520): neither the release nor the loss of focus moves
        // the position.
        EXPECT_EQ(pointer.position(), glm::vec2(60, 1520));
    }
}

TEST_F(SdlPointerTest, FingersGoThroughTheirPhasesFrameByFrame) {
    finger(SDL_FINGERDOWN, 7, 0.5f, 0.25f);
    world.frame();
    ASSERT_EQ(phases(), std::vector<TouchPhase>{TouchPhase::Began});
    // Finger fractions count from the top: 0.5 * 800 = 400 and (1 - 0.25) * 1600 = 1200.
    EXPECT_EQ(pointer.touches()[0].position, glm::vec2(400, 1200));

    world.frame();
    EXPECT_EQ(phases(), std::vector<TouchPhase>{TouchPhase::Stationary});
    finger(SDL_FINGERMOTION, 7, 0.6f, 0.25f);
    finger(SDL_FINGERDOWN, 8, 0.1f, 0.1f);
    world.frame();
    // Touches keep the order in which they came down, so finger 7 is first and finger 8 second.
    EXPECT_EQ(phases(), (std::vector<TouchPhase>{TouchPhase::Moved, TouchPhase::Began}));
    ASSERT_EQ(pointer.touches().size(), 2u);
    EXPECT_NE(pointer.touches()[0].id, pointer.touches()[1].id);

    finger(SDL_FINGERUP, 7, 0.6f, 0.25f);
    world.frame();
    EXPECT_EQ(phases(), (std::vector<TouchPhase>{TouchPhase::Ended, TouchPhase::Stationary}));
    world.frame();
    EXPECT_EQ(phases(), std::vector<TouchPhase>{TouchPhase::Stationary}) << "an ended touch is reported once";

    // Down and up within one frame: it still begins, then ends.
    finger(SDL_FINGERDOWN, 9, 0.3f, 0.3f);
    finger(SDL_FINGERUP, 9, 0.3f, 0.3f);
    world.frame();
    // Finger 8 is still down at the front of the list, so back() is finger 9. Its release waits
    // one frame so that Began is seen before Ended.
    EXPECT_EQ(phases().back(), TouchPhase::Began);
    world.frame();
    EXPECT_EQ(phases().back(), TouchPhase::Ended);

    // Events for fingers never seen are ignored.
    finger(SDL_FINGERMOTION, 42, 0.3f, 0.3f);
    finger(SDL_FINGERUP, 43, 0.3f, 0.3f);
    world.frame();
    // The one entry left is finger 8; finger 9 has been reported as ended, and 42 and 43 added
    // nothing.
    EXPECT_EQ(phases(), std::vector<TouchPhase>{TouchPhase::Stationary});
}

TEST_F(SdlPointerTest, LosingFocusCancelsTouchesAndReleasesThePointer) {
    finger(SDL_FINGERDOWN, 1, 0.5f, 0.5f);
    mouse(SDL_MOUSEBUTTONDOWN, 10, 10);
    world.frame();
    SDL_Event e{};
    e.type = SDL_WINDOWEVENT;
    e.window.event = SDL_WINDOWEVENT_FOCUS_LOST;
    EXPECT_FALSE(pointer.handleEvent(e)) << "the app still sees the focus change";
    world.frame();
    // One entry although a finger and the mouse were both down: the mouse press shows in
    // `pressed()` and adds no touch.
    EXPECT_EQ(phases(), std::vector<TouchPhase>{TouchPhase::Canceled});
    EXPECT_FALSE(pointer.pressed());
    world.frame();
    EXPECT_TRUE(pointer.touches().empty());
}

}  // namespace
}  // namespace engine::testing
