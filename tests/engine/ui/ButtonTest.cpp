/*
 * Drives a button with simulated pointer input and checks its clicks, its selection state and the
 * tint it gives its picture. The fixture puts a button and a picture on one object with a label
 * below it, and counts clicks through the onClick handler. Frames are stepped by hand, which lets
 * the tests check a fade part of the way through. Disabled buttons, touch screens and the colour
 * finally drawn are covered too.
 */
#include "engine/ui/Button.h"

#include <gtest/gtest.h>

#include "UiFixture.h"
#include "engine/ui/Label.h"
#include "engine/ui/OpacityGroup.h"

namespace engine::ui::testing {
namespace {

class ButtonTest : public UiFixture {
  protected:
    void SetUp() override {
        c = canvas();
        graphic = picture("Button", &c->object(), {200, 80});
        // The button shares its object with the picture, whose tint it drives.
        button = graphic->object().addComponent<Button>();
        button->colors.normal = {1, 1, 1, 1};
        button->colors.highlighted = {0.9f, 0.9f, 0.9f, 1};
        button->colors.pressed = {0.5f, 0.5f, 0.5f, 1};
        button->colors.disabled = {0.2f, 0.2f, 0.2f, 0.5f};
        button->colors.fadeDuration = 0.1f;
        auto* label = element("Label", &graphic->object(), {200, 80})->addComponent<Label>();
        label->text = "Play";
        button->onClick.add([this] { ++clicks; });
        sw.frame();
    }
    // One channel is enough, because each state colour is grey and its red value differs: 1, 0.9,
    // 0.5 and 0.2.
    float tint() const { return button->currentTint().x; }

    Canvas* c = nullptr;
    Picture* graphic = nullptr;
    Button* button = nullptr;
    int clicks = 0;
};

TEST_F(ButtonTest, ATapOnTheButtonOrItsLabelClicksOnce) {
    tap(centre());
    EXPECT_EQ(clicks, 1);
    // The 200 by 80 button reaches 100 sideways and 40 up or down from its centre, so (90, 30) is
    // inside and (0, 60) is outside.
    tap(centre({90, 30}));  // inside, near the corner
    EXPECT_EQ(clicks, 2);
    tap(centre({0, 60}));  // outside
    EXPECT_EQ(clicks, 2);
}

TEST_F(ButtonTest, AReleaseAwayFromTheButtonDoesNotClick) {
    press(centre());
    moveTo(centre({0, 200}));
    release();
    EXPECT_EQ(clicks, 0);
    // A press that began elsewhere does not click when released over the button.
    press(centre({0, 200}));
    moveTo(centre());
    release();
    EXPECT_EQ(clicks, 0);
}

TEST_F(ButtonTest, ANonInteractableButtonNeitherClicksNorReactsAndShowsDisabled) {
    button->interactable = false;
    tap(centre());
    EXPECT_EQ(clicks, 0);
    sw.seconds(0.1);
    EXPECT_EQ(button->currentState(), SelectionState::Disabled);
    EXPECT_EQ(graphic->tint, button->colors.disabled);
    // A click made from code is refused as well, not only one made with the pointer.
    button->click();
    EXPECT_EQ(clicks, 0);

    // The same through an opacity group above it.
    button->interactable = true;
    auto* group = c->object().addComponent<OpacityGroup>();
    // The button's own flag is true again, so only the group on the canvas above can be what
    // disables it.
    group->interactable = false;
    tap(centre());
    EXPECT_EQ(clicks, 0);
    EXPECT_EQ(button->currentState(), SelectionState::Disabled);
}

TEST_F(ButtonTest, TintsFadeBetweenStatesOverTheFadeTime) {
    EXPECT_EQ(tint(), 1.0f);
    pointer->moveTo(centre());  // hover
    sw.frames(3);               // half of 0.1 s at 60 frames per second
    // Going from 1 to 0.9 takes six frames, so three frames cover half the distance and give 0.95.
    EXPECT_NEAR(tint(), 0.95f, 1e-4f);
    sw.frames(3);
    EXPECT_NEAR(tint(), 0.9f, 1e-5f);
    EXPECT_EQ(button->currentState(), SelectionState::Highlighted);

    press(centre());  // one frame of the fade to pressed
    // The fade from 0.9 to 0.5 covers 0.4 in six frames, so one frame moves it by about 0.067, to
    // about 0.833.
    EXPECT_NEAR(tint(), 0.9f - 0.4f / 6.0f, 1e-4f);
    sw.seconds(0.1);
    EXPECT_NEAR(tint(), 0.5f, 1e-5f);
    EXPECT_EQ(graphic->tint, button->colors.pressed);
    // The picture's own colour is white, so the drawn colour equals the tint.
    EXPECT_EQ(graphic->drawColor(), glm::vec4(0.5f, 0.5f, 0.5f, 1.0f));

    // A state change mid-fade starts from the colour shown.
    moveTo(centre({0, 300}));  // dragged off while pressed: back to normal
    // The way back starts at the pressed value, 0.5, and heads for 1, so a value strictly between
    // them shows that the tint did not jump.
    const float midway = tint();
    EXPECT_GT(midway, 0.5f);
    EXPECT_LT(midway, 1.0f);
    sw.seconds(0.1);
    EXPECT_NEAR(tint(), 1.0f, 1e-5f);
    // The press is still held from before the drag and must end before the next hover, or the
    // button would not be judged as merely hovered.
    release();

    // No fade time: at once.
    button->colors.fadeDuration = 0.0f;
    pointer->moveTo(centre());
    sw.frame();
    EXPECT_NEAR(tint(), 0.9f, 1e-6f);
}

TEST_F(ButtonTest, OnATouchScreenTheButtonIsNotLeftHighlightedAfterATap) {
    // With touch reported, a pointer resting over the button no longer highlights it, so the state
    // goes from pressed straight back to normal.
    pointer->setTouchSupported(true);
    pointer->moveTo(centre());
    sw.frame();
    EXPECT_EQ(button->currentState(), SelectionState::Normal);
    press(centre());
    EXPECT_EQ(button->currentState(), SelectionState::Pressed);
    release();
    EXPECT_EQ(clicks, 1);
    EXPECT_EQ(button->currentState(), SelectionState::Normal);
}

TEST_F(ButtonTest, DrawsTheTintedColour) {
    graphic->color = {1, 0, 0, 1};
    pointer->moveTo(centre());
    press(centre());
    sw.seconds(0.1);
    ASSERT_FALSE(quads().empty());
    // Colour and tint multiply per channel: red (1, 0, 0) under the pressed grey 0.5 gives (0.5,
    // 0, 0), with alpha still 1.
    EXPECT_EQ(quads()[0].color, glm::vec4(0.5f, 0, 0, 1));
}

}  // namespace
}  // namespace engine::ui::testing
