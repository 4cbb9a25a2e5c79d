/*
 * Builds small canvases, steps a frame and inspects the layers and quads queued for the renderer.
 * The tests follow a picture from its place in the hierarchy to its final corners, texture
 * coordinates and colours. They check layer order, skipped objects, partial fills, two-colour
 * quads under an opacity group, and which canvas survives a scene load. The queue is rebuilt on
 * each frame, so a change to an object shows only after another step.
 */
#include <gtest/gtest.h>

#include "UiFixture.h"
#include "engine/core/SceneManager.h"
#include "engine/ui/DrawContext.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/OpacityGroup.h"
#include "engine/ui/TouchBlocker.h"

namespace engine::ui::testing {
namespace {

using DrawTest = UiFixture;

TEST_F(DrawTest, EachActiveCanvasFillsOneLayerInSortingOrder) {
    // The canvases are created in neither ascending nor descending order, so the layer order
    // checked below must come from sorting: -5 first, then 20. The hidden canvas, at 7, would fall
    // between them.
    Canvas* top = canvas(20, "Top");
    Canvas* bottom = canvas(-5, "Bottom");
    Canvas* hidden = canvas(7, "Hidden");
    picture("T", &top->object(), {10, 10});
    picture("B", &bottom->object(), {10, 10});
    picture("H", &hidden->object(), {10, 10});
    hidden->object().setActive(false);
    sw.frame();
    ASSERT_EQ(layers().size(), 2u);
    EXPECT_EQ(layers()[0].sortingOrder, -5);
    EXPECT_EQ(layers()[1].sortingOrder, 20);
    // The next frame replaces the queue rather than adding to it.
    sw.frame();
    EXPECT_EQ(layers().size(), 2u);
}

TEST_F(DrawTest, QuadsFollowTheHierarchyAndSkipWhatIsHidden) {
    Canvas* c = canvas();
    Picture* a = picture("A", &c->object(), {100, 100}, {0, 0}, {1, 0, 0, 1});
    // A1 is a child of A, so it is drawn after its parent and before A's sibling B, giving red,
    // green, blue.
    picture("A1", &a->object(), {10, 10}, {0, 0}, {0, 1, 0, 1});
    picture("B", &c->object(), {100, 100}, {0, 0}, {0, 0, 1, 1});
    Picture* off = picture("Off", &c->object(), {100, 100}, {0, 0}, {1, 1, 0, 1});
    off->object().setActive(false);
    Picture* disabled = picture("Disabled", &c->object(), {100, 100}, {0, 0}, {1, 0, 1, 1});
    disabled->setEnabled(false);
    auto* blocker = element("Blocker", &c->object(), {100, 100})->addComponent<TouchBlocker>();
    sw.frame();
    const auto q = quads();
    // Only A, A1 and B remain: one picture's object is inactive, another's component is disabled,
    // and the blocker emits no quad.
    ASSERT_EQ(q.size(), 3u);
    EXPECT_EQ(q[0].color, glm::vec4(1, 0, 0, 1));
    EXPECT_EQ(q[1].color, glm::vec4(0, 1, 0, 1));
    EXPECT_EQ(q[2].color, glm::vec4(0, 0, 1, 1));
    EXPECT_FALSE(q[0].texture);
    // Corners in the renderer's order: bottom-left, bottom-right, top-right, top-left.
    EXPECT_EQ(q[0].corners[0], glm::vec2(220, 430));
    // The picture is centred on (270, 480), so its 100 by 100 frame runs from (220, 430) to (320,
    // 530).
    EXPECT_EQ(q[0].corners[2], glm::vec2(320, 530));
    EXPECT_EQ(hits(centre())[0], &blocker->object());  // drawn nothing, still takes the press
}

TEST_F(DrawTest, FillAmountCutsThePictureAndItsTexture) {
    Canvas* c = canvas();
    Picture* bar = picture("Bar", &c->object(), {200, 20});
    bar->sprite = std::make_shared<Image>();
    bar->fillMethod = FillMethod::Horizontal;
    bar->fillAmount = 0.25f;
    sw.frame();
    ASSERT_EQ(quads().size(), 1u);
    // A quarter of the 200 width is 50.
    EXPECT_EQ(quads()[0].corners[1].x - quads()[0].corners[0].x, 50.0f);
    // The texture is cut by the same share as the picture, so u stops at 0.25 instead of squeezing
    // the whole image in; v is 1 at the bottom edge.
    EXPECT_EQ(quads()[0].uv[1], glm::vec2(0.25f, 1.0f));
    bar->fillOrigin = FillOrigin::End;
    bar->fillMethod = FillMethod::Vertical;
    sw.frame();
    // A quarter of the 20 height is 5. For a vertical fill the End origin is the top, so the strip
    // stays against the upper edge, at 480 + 10 = 490.
    EXPECT_EQ(quads()[0].corners[2].y - quads()[0].corners[1].y, 5.0f);
    EXPECT_EQ(quads()[0].corners[2].y, 490.0f);  // kept at the top
    bar->fillAmount = 0.0f;
    // An amount of zero must queue no quad at all, not one without area.
    sw.frame();
    EXPECT_TRUE(quads().empty());
}

// An emitter of one shaded quad over its frame.
class ShadedBox final : public Graphic {
  public:
    glm::vec4 bottom{0.0f}, top{0.0f};
    // The colours are passed on as they are; the inherited opacity is applied by the context, so
    // an emitter must not multiply it in itself.
    void emit(const DrawContext& context) override {
        context.shadedQuad(context.frame.min, context.frame.max(), bottom, top);
    }
};

TEST_F(DrawTest, AShadedQuadCarriesBothColoursUnderTheInheritedOpacity) {
    Canvas* c = canvas();
    Object* group = element("Group", &c->object(), {100, 100});
    group->addComponent<OpacityGroup>()->alpha = 0.5f;
    struct Case {
        glm::vec4 bottom, top;
        bool drawn;
    };
    const Case cases[] = {
        {{1, 0, 0, 1}, {0, 0, 1, 0.5f}, true},
        {{1, 0, 0, 0}, {0, 0, 1, 1}, true},  // fading in from the foot: drawn
        {{1, 0, 0, 1}, {0, 0, 1, 0}, true},
        {{1, 0, 0, 0}, {0, 0, 1, 0}, false},  // nothing to see
    };
    auto* box = element("Box", group, {40, 20})->addComponent<ShadedBox>();
    // One box is reused for all cases, so each frame must pick up the new colours and leave no
    // quad from the case before.
    for (const Case& k : cases) {
        box->bottom = k.bottom;
        box->top = k.top;
        sw.frame();
        const auto q = quads();
        // A shaded quad is dropped only when both ends are fully transparent; one visible end is
        // enough to draw it.
        ASSERT_EQ(q.size(), k.drawn ? 1u : 0u);
        if (!k.drawn)
            continue;
        EXPECT_TRUE(q[0].shaded);
        EXPECT_EQ(q[0].color, glm::vec4(glm::vec3(k.bottom), k.bottom.w * 0.5f));
        // Only alpha takes the group's 0.5: in the first case the top alpha goes from 0.5 to 0.25
        // while its blue stays 1.
        EXPECT_EQ(q[0].topColor, glm::vec4(glm::vec3(k.top), k.top.w * 0.5f));
        EXPECT_EQ(q[0].corners[0], glm::vec2(250, 470));
        // The 40 by 20 box around (270, 480) spans (250, 470) to (290, 490).
        EXPECT_EQ(q[0].corners[2], glm::vec2(290, 490));
    }
}

TEST_F(DrawTest, APersistentCanvasOutlivesASceneLoad) {
    world().scenes().registerScene("Next", [](World&) {});
    Canvas* kept = Canvas::createOverlay(world(), "OnlineUIRoot", 5000, {1080, 1920}, 0.5f, true);
    Canvas* dropped = canvas(0, "SceneCanvas");
    picture("K", &kept->object(), {10, 10});
    picture("D", &dropped->object(), {10, 10});
    // A Ref turns false once its canvas is destroyed, so the test can ask what became of each one
    // without touching a pointer that may dangle.
    Ref<Canvas> keptRef(kept), droppedRef(dropped);
    world().scenes().loadScene("Next");
    sw.frame();
    EXPECT_TRUE(keptRef);
    EXPECT_FALSE(droppedRef);
    // The remaining layer must be the kept canvas, recognised by its order of 5000; the dropped
    // one had order 0.
    ASSERT_EQ(layers().size(), 1u);
    EXPECT_EQ(layers()[0].sortingOrder, 5000);
}

}  // namespace
}  // namespace engine::ui::testing
