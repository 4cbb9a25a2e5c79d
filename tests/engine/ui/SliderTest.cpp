/*
 * Checks that a Slider turns pointer positions into values, limits and rounds them, reports
 * changes and sizes its fill. The fixture makes a 200-unit slider at the centre with the fill in a
 * stretched area, and records each reported value in a vector. The fill is sized through its
 * anchors, so they show the value as a fraction of the track.
 */
#include "engine/ui/Slider.h"

#include <gtest/gtest.h>

#include "UiFixture.h"

namespace engine::ui::testing {
namespace {

class SliderTest : public UiFixture {
  protected:
    void SetUp() override {
        Canvas* c = canvas();
        Picture* background = picture("Slider", &c->object(), {200, 20});
        slider = background->object().addComponent<Slider>();
        Object* area = element("Fill Area", &background->object(), {0, 0});
        rectOf(*area).stretchToParent();
        Picture* fill = picture("Fill", area, {0, 0});
        rectOf(fill->object()).stretchToParent();
        slider->setFillRect(&rectOf(fill->object()));
        slider->onValueChanged.add([this](float v) { changes.push_back(v); });
        sw.frame();
    }
    // Turns a fraction of the track into a screen point: 0.25 is 50 units left of the centre, and
    // 1.5 lies 100 beyond the right end.
    static glm::vec2 along(float fraction) { return centre({-100.0f + 200.0f * fraction, 0.0f}); }

    Slider* slider = nullptr;
    std::vector<float> changes;
};

TEST_F(SliderTest, PressAndDragSetTheValueFromThePointer) {
    press(along(0.25f));
    EXPECT_NEAR(slider->value(), 0.25f, 1e-4f);
    moveTo(along(0.6f));  // from the first pixel, no drag threshold
    EXPECT_NEAR(slider->value(), 0.6f, 1e-4f);
    moveTo(along(0.6f) + glm::vec2(0, 200));  // off the slider vertically: only x counts
    EXPECT_NEAR(slider->value(), 0.6f, 1e-4f);
    moveTo(along(1.5f));  // past the end
    EXPECT_EQ(slider->value(), 1.0f);
    release();
    // 0.25, 0.6 and 1: the vertical move left the value as it was and reported nothing.
    ASSERT_EQ(changes.size(), 3u);
    EXPECT_EQ(changes.back(), 1.0f);
}

TEST_F(SliderTest, ValuesAreClampedRoundedAndShownByTheFill) {
    slider->minValue = 0;
    slider->maxValue = 10;
    slider->wholeNumbers = true;
    // 3.6 rounds to 4, which fills 4 / 10 of the track.
    slider->setValue(3.6f);
    EXPECT_EQ(slider->value(), 4.0f);
    EXPECT_NEAR(slider->fillRect()->anchorMax.x, 0.4f, 1e-6f);
    slider->setValue(-5.0f);
    EXPECT_EQ(slider->value(), 0.0f);
    slider->setValue(0.0f);  // unchanged: no event
    EXPECT_EQ(changes, (std::vector<float>{4.0f, 0.0f}));
    // Skips the event but must still move the fill: 7 / 10 of 200 units is the 140 measured below.
    slider->setValueWithoutNotify(7.0f);
    EXPECT_EQ(slider->value(), 7.0f);
    EXPECT_EQ(changes.size(), 2u);
    sw.frame();
    ASSERT_EQ(quads().size(), 2u);
    EXPECT_NEAR(quads()[1].corners[1].x - quads()[1].corners[0].x, 140.0f, 1e-3f);
}

TEST_F(SliderTest, ANonInteractableSliderKeepsItsValue) {
    slider->setValue(0.5f);
    // Set after the value, so that the press and drag that follow have something to disturb.
    slider->interactable = false;
    press(along(0.9f));
    moveTo(along(0.1f));
    release();
    EXPECT_EQ(slider->value(), 0.5f);
}

TEST_F(SliderTest, DirectionsReverseAndTurnTheAxis) {
    slider->direction = SliderDirection::RightToLeft;
    press(along(0.25f));
    release();
    // Counted from the right end, the point at 0.25 is 1 - 0.25 = 0.75. The fill is now fixed at
    // the right edge, so its left anchor moves instead.
    EXPECT_NEAR(slider->value(), 0.75f, 1e-4f);
    EXPECT_NEAR(slider->fillRect()->anchorMin.x, 0.25f, 1e-4f);
    EXPECT_EQ(slider->fillRect()->anchorMax.x, 1.0f);
}

}  // namespace
}  // namespace engine::ui::testing
