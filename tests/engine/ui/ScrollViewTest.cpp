/*
 * Checks ScrollView under drags, the wheel, direct positioning and clipping. The state most tests
 * read is the content's anchored y: 0 shows the top, and as the content moves up it grows to 400,
 * which is the 600-unit content less the 200-unit viewport. Drags and positions set through the
 * scroll view take effect at once, while wheel input, a position written straight to the content
 * and the drawn quads need a frame before they are checked.
 */
#include "engine/ui/ScrollView.h"

#include <gtest/gtest.h>

#include "UiFixture.h"
#include "engine/ui/Button.h"
#include "engine/ui/ClipRect.h"
#include "engine/ui/Label.h"

namespace engine::ui::testing {
namespace {

// A 200 x 200 viewport at the screen's centre over a 200 x 600 content with its top at the top.
class ScrollViewTest : public UiFixture {
  protected:
    // The scroll view's picture is fully transparent but still catches touches. The content is
    // stretched across the viewport's width and hangs from its top edge, so a positive y moves it
    // up. Row i is centred 50 + 100 * i below the content's top, which puts row 0 at 0 to 100 and
    // row 5 at 500 to 600.
    void SetUp() override {
        Canvas* c = canvas();
        Picture* view = picture("ScrollView", &c->object(), {200, 200}, {0, 0}, {0, 0, 0, 0});
        scroll = view->object().addComponent<ScrollView>();
        Object* viewport = element("Viewport", &view->object(), {0, 0});
        rectOf(*viewport).stretchToParent();
        viewport->addComponent<ClipRect>();
        Object* contentObject = element("Content", viewport, {0, 600}, {0, 0}, {0.5f, 1});
        content = &rectOf(*contentObject);
        content->anchorMin = {0, 1};
        content->anchorMax = {1, 1};
        content->pivot = {0.5f, 1};
        content->sizeDelta = {0, 600};
        for (int i = 0; i < 6; ++i)
            rows.push_back(picture("Row" + std::to_string(i), contentObject, {200, 100},
                                   {0, -50.0f - 100.0f * static_cast<float>(i)}, {1, 0, 0, 1}));
        // The offsets above are measured from the content's top, so the rows must be anchored
        // there.
        for (Picture* r : rows)
            rectOf(r->object()).setAnchors({0.5f, 1});
        scroll->setContent(content);
        scroll->setViewport(&rectOf(*viewport));
        sw.frame();
    }
    float offset() const { return content->anchoredPosition.y; }

    ScrollView* scroll = nullptr;
    UiRect* content = nullptr;
    std::vector<Picture*> rows;
};

TEST_F(ScrollViewTest, DraggingMovesTheContentWithinBounds) {
    EXPECT_EQ(scroll->verticalNormalizedPosition(), 1.0f);
    press(centre());
    moveTo(centre({0, 5}));  // under the drag threshold
    EXPECT_EQ(offset(), 0.0f);
    moveTo(centre({0, 20}));
    moveTo(centre({0, 120}));
    // The drag starts at 20, so the content has moved 120 - 20 = 100; the distance covered before
    // the start is not made up.
    EXPECT_NEAR(offset(), 100.0f, 1e-3f);  // moved with the pointer since the drag began
    moveTo(centre({0, 900}));
    EXPECT_NEAR(offset(), 400.0f, 1e-3f);  // the bottom reached: no gap below
    EXPECT_EQ(scroll->verticalNormalizedPosition(), 0.0f);
    // The normalized position is 1 at the top and 0 at the bottom, the reverse of the offset.
    moveTo(centre({0, -900}));
    EXPECT_EQ(offset(), 0.0f);  // and none above
    release();
    EXPECT_EQ(content->anchoredPosition.x, 0.0f);  // vertical only
}

TEST_F(ScrollViewTest, TheWheelScrollsBySensitivity) {
    scroll->scrollSensitivity = 18.0f;
    pointer->moveTo(centre());
    dispatcher->injectScroll({0, -2});  // towards the user: further down the content
    sw.frame();
    // Two notches of 18 units. One notch back leaves 18, and ten more would give -162, which is
    // held at 0.
    EXPECT_NEAR(offset(), 36.0f, 1e-3f);
    dispatcher->injectScroll({0, 1});
    sw.frame();
    EXPECT_NEAR(offset(), 18.0f, 1e-3f);
    dispatcher->injectScroll({0, 10});
    sw.frame();
    EXPECT_EQ(offset(), 0.0f);
    // The wheel away from the scroll view does nothing to it.
    pointer->moveTo({5, 5});
    dispatcher->injectScroll({0, -2});
    sw.frame();
    EXPECT_EQ(offset(), 0.0f);
}

TEST_F(ScrollViewTest, NormalizedPositionsScrollToEitherEnd) {
    scroll->setVerticalNormalizedPosition(0.0f);
    EXPECT_NEAR(offset(), 400.0f, 1e-3f);
    // The offset is (1 - position) * 400, so 0.5 gives 200.
    scroll->setVerticalNormalizedPosition(0.5f);
    EXPECT_NEAR(offset(), 200.0f, 1e-3f);
    scroll->setVerticalNormalizedPosition(1.0f);
    EXPECT_NEAR(offset(), 0.0f, 1e-3f);
}

TEST_F(ScrollViewTest, ContentShorterThanTheViewportStaysAtTheTop) {
    content->sizeDelta.y = 50;
    // Pushes the content below the top; the frame has to bring it back, as 50 units in a 200-unit
    // viewport leave nothing to scroll.
    content->anchoredPosition.y = -70;
    sw.frame();
    EXPECT_EQ(offset(), 0.0f);
}

TEST_F(ScrollViewTest, RowsAreClippedToTheViewport) {
    scroll->setVerticalNormalizedPosition(1.0f);
    // The viewport now shows 50 to 250 of the content, which cuts rows 0 and 2 and holds row 1
    // whole.
    content->anchoredPosition.y = 50;  // half a row scrolled off the top
    sw.frame();
    std::vector<OverlayQuad> red;
    for (const OverlayQuad& q : quads())
        if (q.color == glm::vec4(1, 0, 0, 1))
            red.push_back(q);
    // Rows 0 to 2 touch the viewport; the rows wholly outside are not emitted at all.
    ASSERT_EQ(red.size(), 3u);
    for (const OverlayQuad& q : red) {
        EXPECT_TRUE(q.clipped);
        // Left, bottom, right and top: the screen's centre at (270, 480) with 100 units to either
        // side.
        EXPECT_EQ(q.clipRect, glm::vec4(170, 380, 370, 580));
    }
}

TEST_F(ScrollViewTest, TextOutsideTheViewportIsNotDrawn) {
    auto* label = element("Text", &rows[5]->object(), {200, 100})->addComponent<Label>();
    label->text = "Last";
    auto glyphs = [&] {
        int n = 0;
        // The rows are plain coloured quads, so a texture marks a glyph.
        for (const OverlayQuad& q : quads())
            n += q.texture ? 1 : 0;
        return n;
    };
    sw.frame();
    EXPECT_EQ(glyphs(), 0);
    scroll->setVerticalNormalizedPosition(0.0f);
    sw.frame();
    // At the bottom the viewport shows 400 to 600, which includes row 5, and "Last" has four
    // letters.
    EXPECT_EQ(glyphs(), 4);
}

TEST_F(ScrollViewTest, ADragOverAButtonScrollsInsteadOfClicking) {
    auto* button = rows[0]->object().addComponent<Button>();
    int clicks = 0;
    button->onClick.add([&] { ++clicks; });
    // The viewport's top is 100 above the centre, so 50 is the middle of row 0.
    const glm::vec2 onRow0 = centre({0, 50});
    tap(onRow0);
    EXPECT_EQ(clicks, 1);
    press(onRow0);
    moveTo(onRow0 + glm::vec2(0, 15));  // the drag begins
    moveTo(onRow0 + glm::vec2(0, 45));
    release();
    EXPECT_EQ(clicks, 1);
    // The drag began at 15 and ended at 45, hence 30.
    EXPECT_NEAR(offset(), 30.0f, 1e-3f);
    // The button must not be left looking pressed after the scroll took over its press.
    EXPECT_FALSE(button->pointerDown());
}

}  // namespace
}  // namespace engine::ui::testing
