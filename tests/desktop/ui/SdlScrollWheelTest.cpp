/*
 * Sends SDL wheel events through the real event queue and checks how far they move a scroll view
 * under a scripted pointer. The pointer goes into the world's services, the SDL input is
 * installed, and each pushed event takes effect in the following world step. The world lives in an
 * inner scope so that it is destroyed while SDL is still running, before the last event is pushed.
 */
#include "engine/ui/sdl/SdlScrollWheel.h"

#include <gtest/gtest.h>

#include "engine/core/World.h"
#include "engine/input/ScriptedPointer.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/EventDispatcher.h"
#include "engine/ui/Picture.h"
#include "engine/ui/ScrollView.h"
#include "engine/ui/TextInput.h"
#include "engine/ui/UiRect.h"
#include "engine/ui/sdl/SdlTextInput.h"

namespace engine::ui {
namespace {

class SdlScrollWheelTest : public ::testing::Test {
  protected:
    void SetUp() override { ASSERT_EQ(SDL_Init(SDL_INIT_EVENTS), 0) << SDL_GetError(); }
    void TearDown() override { SDL_Quit(); }
};

TEST_F(SdlScrollWheelTest, WheelStepsScrollTheViewUnderThePointer) {
    {
        World world;
        auto pointer = std::make_unique<ScriptedPointer>();
        // Half of the canvas's 540 by 960, which puts the pointer over the view; the wheel acts on
        // what lies under it.
        pointer->moveTo({270, 480});
        world.services().set<PointerDevice>(std::move(pointer));
        installSdlUiInput(world);
        EXPECT_NE(dynamic_cast<SdlTextInput*>(&world.services().get<TextInput>()), nullptr);
        EventDispatcher::ensure(world, false);

        Canvas* canvas = Canvas::createOverlay(world, "Canvas", 0, {540, 960}, 0.5f);
        Object* view = world.createObject("ScrollView", &canvas->object());
        rectOf(*view).sizeDelta = {200, 200};
        view->addComponent<Picture>();
        auto* scroll = view->addComponent<ScrollView>();
        scroll->scrollSensitivity = 10;
        Object* content = world.createObject("Content", view);
        UiRect& c = rectOf(*content);
        // Content hangs from the top edge and is 1000 high in a view of 200, leaving 800 to
        // scroll, so neither step below meets the end.
        c.anchorMin = {0, 1};
        c.anchorMax = {1, 1};
        c.pivot = {0.5f, 1};
        c.sizeDelta = {0, 1000};
        scroll->setContent(&c);
        world.step(1.0 / 60.0);

        SDL_Event e{};
        e.type = SDL_MOUSEWHEEL;
        e.wheel.y = -3;  // towards the user
        e.wheel.direction = SDL_MOUSEWHEEL_NORMAL;
        ASSERT_EQ(SDL_PushEvent(&e), 1);
        world.step(1.0 / 60.0);
        // Three steps at a sensitivity of 10 move the content up by 30.
        EXPECT_NEAR(c.anchoredPosition.y, 30.0f, 1e-3f);
        e.wheel.y = 1;
        e.wheel.direction = SDL_MOUSEWHEEL_FLIPPED;  // natural scrolling: the same gesture reads reversed
        ASSERT_EQ(SDL_PushEvent(&e), 1);
        world.step(1.0 / 60.0);
        // Flipped turns +1 into -1, one more step the same way: 30 + 10 = 40.
        EXPECT_NEAR(c.anchoredPosition.y, 40.0f, 1e-3f);
    }
    // Gone with its world: later wheel events reach nothing.
    SDL_Event e{};
    e.type = SDL_MOUSEWHEEL;
    e.wheel.y = 1;
    EXPECT_EQ(SDL_PushEvent(&e), 1);
}

}  // namespace
}  // namespace engine::ui
