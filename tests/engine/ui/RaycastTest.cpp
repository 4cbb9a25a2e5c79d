/*
 * Checks which UI elements a screen point hits and in what order. Tests lay out pictures around
 * the screen's centre, ask for the hits at chosen points and compare the list, topmost first.
 * Canvas order counts before the order within a canvas, and there a child or later sibling lies
 * above what was drawn before it. The last two tests go through the world's raycaster service and
 * the event dispatcher instead, where the current object is read after a frame.
 */
#include <gtest/gtest.h>

#include "UiFixture.h"
#include "engine/input/UiRaycaster.h"
#include "engine/ui/ClipRect.h"
#include "engine/ui/Label.h"
#include "engine/ui/OpacityGroup.h"

namespace engine::ui::testing {
namespace {

using RaycastTest = UiFixture;

TEST_F(RaycastTest, ListsEveryElementUnderThePointTopmostFirst) {
    Canvas* low = canvas(0, "Low");
    Canvas* high = canvas(10, "High");
    Picture* back = picture("Back", &low->object(), {300, 300});
    Picture* front = picture("Front", &back->object(), {100, 100});  // child: drawn after its parent
    // Back reaches 150 units from the centre and Side spans 175 to 225, so they do not overlap and
    // the point at 200 hits Side alone.
    Picture* side = picture("Side", &low->object(), {50, 50}, {200, 0});
    Picture* overlay = picture("Overlay", &high->object(), {20, 20});
    const std::vector<Object*> expected{&overlay->object(), &front->object(), &back->object()};
    EXPECT_EQ(hits(centre()), expected);
    EXPECT_EQ(hits(centre({200, 0})), std::vector<Object*>{&side->object()});
    EXPECT_TRUE(hits({5, 5}).empty());

    // A later sibling lies above an earlier one.
    Picture* later = picture("Later", &low->object(), {300, 300});
    // 120 units out is still inside Back and Later, but beyond Front at 50 and Overlay at 10, so
    // these two compete by sibling order alone.
    EXPECT_EQ(hits(centre({120, 0}))[0], &later->object());
    later->object().setAsFirstSibling();
    EXPECT_EQ(hits(centre({120, 0}))[0], &back->object());
}

TEST_F(RaycastTest, SkipsWhatCannotBePressed) {
    Canvas* c = canvas();
    Picture* back = picture("Back", &c->object(), {300, 300});
    Picture* target = picture("Target", &c->object(), {100, 100});
    const std::vector<Object*> both{&target->object(), &back->object()};
    const std::vector<Object*> backOnly{&back->object()};
    // A case is a change, the hits expected under it, and the step that takes it back. All cases
    // share one scene, so a change without its undo would spoil those after it.
    struct Case {
        const char* name;
        std::function<void()> change, undo;
        std::vector<Object*> expected;
    };
    // Alpha plays no part in hit testing, unlike the enabled and raycastTarget flags. Refusing
    // touches on the canvas empties the list, since both pictures are on it.
    const Case cases[] = {
        {"raycast target off", [&] { target->raycastTarget = false; }, [&] { target->raycastTarget = true; },
         backOnly},
        {"inactive", [&] { target->object().setActive(false); }, [&] { target->object().setActive(true); },
         backOnly},
        {"disabled graphic", [&] { target->setEnabled(false); }, [&] { target->setEnabled(true); }, backOnly},
        {"fully transparent still catches", [&] { target->color.w = 0.0f; }, [&] { target->color.w = 1.0f; },
         both},
        {"canvas without touches",
         [&] { c->receivesTouches = false; },
         [&] { c->receivesTouches = true; },
         {}},
    };
    for (const Case& k : cases) {
        k.change();
        EXPECT_EQ(hits(centre()), k.expected) << k.name;
        k.undo();
        // Confirms that the scene is back to its starting state before the next case uses it.
        EXPECT_EQ(hits(centre()), both) << k.name << " undone";
    }
}

TEST_F(RaycastTest, OpacityGroupsThatTakeNoTouchesLetPressesThrough) {
    Canvas* c = canvas();
    Picture* back = picture("Back", &c->object(), {300, 300});
    Object* panel = element("Panel", &c->object(), {200, 200});
    auto* group = panel->addComponent<OpacityGroup>();
    Picture* cover = picture("Cover", panel, {200, 200});
    EXPECT_EQ(hits(centre())[0], &cover->object());

    group->blocksRaycasts = false;
    // Cover is still drawn on top, but the group takes it out of the hits and the picture behind
    // the panel is reached.
    EXPECT_EQ(hits(centre()), std::vector<Object*>{&back->object()});

    // A nested group that ignores its parents takes touches again.
    Object* inner = element("Inner", panel, {50, 50});
    auto* innerGroup = inner->addComponent<OpacityGroup>();
    // The outer group still refuses touches; this flag cuts the inner one loose, so that its own
    // setting counts.
    innerGroup->ignoreParentGroups = true;
    Picture* button = picture("Button", inner, {50, 50});
    EXPECT_EQ(hits(centre())[0], &button->object());
}

TEST_F(RaycastTest, ClippedElementsCatchNothingOutsideTheirViewport) {
    Canvas* c = canvas();
    Object* viewport = element("Viewport", &c->object(), {100, 100});
    viewport->addComponent<ClipRect>();
    Picture* row = picture("Row", viewport, {100, 300});
    EXPECT_EQ(hits(centre({0, 40})), std::vector<Object*>{&row->object()});
    // The row reaches 150 units up, so the point at 100 is on the row but beyond the viewport's
    // edge at 50.
    EXPECT_TRUE(hits(centre({0, 100})).empty());
}

TEST_F(RaycastTest, TheWorldRaycasterIsPresentOnlyWithAnEventDispatcher) {
    Canvas* c = canvas();
    Picture* p = picture("P", &c->object(), {100, 100});
    UiRaycaster& raycaster = world().services().get<UiRaycaster>();
    EXPECT_TRUE(raycaster.present());
    EXPECT_EQ(raycaster.raycastAll(centre()), std::vector<Object*>{&p->object()});
    // The picture stays in place, so the empty result below comes from the missing dispatcher. No
    // frame is run between destroying it and asking, and the service reference is still used
    // afterwards.
    dispatcher->object().destroy();
    EXPECT_FALSE(raycaster.present());
    EXPECT_TRUE(raycaster.raycastAll(centre()).empty());
}

TEST_F(RaycastTest, TheDispatcherKnowsTheCurrentObject) {
    Canvas* c = canvas();
    Picture* p = picture("P", &c->object(), {100, 100});
    pointer->moveTo(centre());
    // The dispatcher works out the object under the pointer during a frame, so moving the pointer
    // is not enough.
    sw.frame();
    EXPECT_EQ(dispatcher->currentObject(), &p->object());
    pointer->moveTo({1, 1});
    sw.frame();
    EXPECT_EQ(dispatcher->currentObject(), nullptr);
}

}  // namespace
}  // namespace engine::ui::testing
