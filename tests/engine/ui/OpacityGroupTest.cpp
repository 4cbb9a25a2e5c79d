/*
 * Checks that OpacityGroup fades what lies below it in the tree and decides whether its elements
 * take touches. The first test reads alpha values from the emitted quads after a frame; the second
 * counts the clicks that reach a button behind a popup.
 */
#include "engine/ui/OpacityGroup.h"

#include <gtest/gtest.h>

#include "UiFixture.h"
#include "engine/ui/Button.h"

namespace engine::ui::testing {
namespace {

using OpacityGroupTest = UiFixture;

TEST_F(OpacityGroupTest, AlphaMultipliesDownTheTree) {
    Canvas* c = canvas();
    Object* outer = element("Outer", &c->object(), {300, 300});
    outer->addComponent<OpacityGroup>()->alpha = 0.5f;
    picture("A", outer, {10, 10}, {0, 0}, {1, 1, 1, 0.8f});
    Object* inner = element("Inner", outer, {100, 100});
    auto* innerGroup = inner->addComponent<OpacityGroup>();
    innerGroup->alpha = 0.5f;
    picture("B", inner, {10, 10});
    sw.frame();
    ASSERT_EQ(quads().size(), 2u);
    // A has 0.8 x 0.5 = 0.4, and B has 1 x 0.5 x 0.5 = 0.25 through both groups.
    EXPECT_NEAR(quads()[0].color.w, 0.4f, 1e-6f);
    EXPECT_NEAR(quads()[1].color.w, 0.25f, 1e-6f);

    innerGroup->ignoreParentGroups = true;
    sw.frame();
    EXPECT_NEAR(quads()[1].color.w, 0.5f, 1e-6f);

    // Fully faded: nothing is emitted.
    outer->getComponent<OpacityGroup>()->alpha = 0.0f;
    // B has to follow its parents again, or its own 0.5 would keep it on screen.
    innerGroup->ignoreParentGroups = false;
    sw.frame();
    EXPECT_TRUE(quads().empty());
}

TEST_F(OpacityGroupTest, APanelThatTakesTouchesShieldsTheButtonBehindIt) {
    Canvas* c = canvas();
    Picture* behind = picture("Behind", &c->object(), {200, 200});
    auto* button = behind->object().addComponent<Button>();
    int clicks = 0;
    button->onClick.add([&] { ++clicks; });
    Object* popup = element("Popup", &c->object(), {400, 400});
    auto* group = popup->addComponent<OpacityGroup>();
    // Added after the button, so it lies on top of it.
    picture("Blocker", popup, {400, 400}, {0, 0}, {0, 0, 0, 0});  // invisible, but takes touches

    tap(centre());
    EXPECT_EQ(clicks, 0);
    group->blocksRaycasts = false;  // e.g. while fading out
    tap(centre());
    EXPECT_EQ(clicks, 1);
}

}  // namespace
}  // namespace engine::ui::testing
