/*
 * Checks where elements land on screen, which scale factor a canvas picks for a window size, and
 * what a pointer catches once an element is scaled or turned. The tests build elements with the
 * shared fixture, change anchors, pivot, scale or rotation, and read the result as screen corners
 * in pixels with y growing upwards. Corners come straight from the element's frame, while quads
 * belong to the last drawn frame, so a test steps the world before it reads them.
 */
#include "engine/ui/UiRect.h"

#include <gtest/gtest.h>

#include <cmath>

#include "UiFixture.h"
#include "engine/ui/Canvas.h"

namespace engine::ui::testing {
namespace {

using UiRectTest = UiFixture;

// The tolerance is a thousandth of a pixel, which absorbs float rounding; the label names the
// table row that failed.
void expectNear(glm::vec2 actual, glm::vec2 expected, const char* what) {
    EXPECT_NEAR(actual.x, expected.x, 1e-3f) << what;
    EXPECT_NEAR(actual.y, expected.y, 1e-3f) << what;
}

TEST_F(UiRectTest, AnchorsPivotAndPositionPlaceTheRectangle) {
    Canvas* c = canvas();
    struct Case {
        const char* name;
        glm::vec2 anchorMin, anchorMax, pivot, position, sizeDelta;
        glm::vec2 bottomLeft, topRight;  // pixels on the 540 x 960 screen
    };
    // The anchor gives a point or span in the parent, position moves the pivot from it, and
    // sizeDelta is added to the span. For the top-left case the anchor is (0, 960), the pivot
    // lands on (10, 940), and the 100 x 50 rectangle hangs right and down from there to (10, 890).
    // With full stretch the size is 540 - 20 by 960 - 40, so 520 x 920 about the centre.
    const Case cases[] = {
        {"centred", {0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.5f}, {0, 0}, {100, 50}, {220, 455}, {320, 505}},
        {"top-left corner, pivot top-left",
         {0, 1},
         {0, 1},
         {0, 1},
         {10, -20},
         {100, 50},
         {10, 890},
         {110, 940}},
        {"bottom-right, pivot bottom-right", {1, 0}, {1, 0}, {1, 0}, {0, 0}, {40, 40}, {500, 0}, {540, 40}},
        {"stretched with margins", {0, 0}, {1, 1}, {0.5f, 0.5f}, {0, 0}, {-20, -40}, {10, 20}, {530, 940}},
        {"stretched across the top band", {0, 1}, {1, 1}, {0.5f, 1}, {0, 0}, {0, 100}, {0, 860}, {540, 960}},
    };
    for (const Case& k : cases) {
        Object* o = element(k.name, &c->object(), k.sizeDelta);
        UiRect* r = o->getComponent<UiRect>();
        r->anchorMin = k.anchorMin;
        r->anchorMax = k.anchorMax;
        r->pivot = k.pivot;
        r->anchoredPosition = k.position;
        // Corner 0 is the bottom-left and corner 2 the one diagonally opposite, so these two fix
        // an unturned rectangle completely.
        const auto corners = r->frame().screenCorners();
        expectNear(corners[0], k.bottomLeft, k.name);
        expectNear(corners[2], k.topRight, k.name);
    }
}

TEST_F(UiRectTest, ChildrenFollowTheirParentsScaleAndPlace) {
    Canvas* c = canvas();
    Object* panel = element("Panel", &c->object(), {200, 200}, {100, 0});
    panel->setLocalScale({0.5f, 0.5f, 1.0f});
    Object* child = element("Child", panel, {40, 40}, {0, 0}, {1, 1});  // at the panel's top-right corner
    const auto corners = child->getComponent<UiRect>()->frame().screenCorners();
    // Panel centre (370, 480), half extent 50 on screen: its top-right is (420, 530).
    expectNear(corners[0], {410, 520}, "bottom-left");
    // The parent's scale shrinks the child as well: 40 units become 20 pixels, 10 to each side of
    // (420, 530).
    expectNear(corners[2], {430, 540}, "top-right");
}

TEST_F(UiRectTest, ScreenScalingFollowsTheReferenceResolutionAtTwoWindowSizes) {
    struct Case {
        int width, height;
        float match;
        float factor;
    };
    // With match 0.5 the width ratio 1 and the height ratio 0.5 combine as a geometric mean,
    // sqrt(1 * 0.5) = 0.7071, not as the plain average 0.75.
    const Case cases[] = {
        {540, 960, 0.5f, 0.5f},    // half the reference both ways
        {1080, 1920, 0.0f, 1.0f},  // the reference itself
        {1080, 960, 0.0f, 1.0f},   // width only
        {1080, 960, 1.0f, 0.5f},   // height only
        {1080, 960, 0.5f, 0.70710678f},
    };
    for (const Case& k : cases) {
        setScreen(k.width, k.height);
        Canvas* c = Canvas::createOverlay(world(), "Scaled", 0, {1080, 1920}, k.match);
        EXPECT_NEAR(c->scaleFactor(), k.factor, 1e-4f) << k.width << "x" << k.height << " match " << k.match;
        // An element anchored top-right keeps to the corner, its size scaled.
        Object* o = element("Badge", &c->object(), {100, 100}, {-50, -50}, {1, 1});
        // The centre sits 50 units in from the corner and half the size is also 50, so the
        // top-right corner meets the screen's corner at whatever factor applies.
        const auto corners = o->getComponent<UiRect>()->frame().screenCorners();
        EXPECT_NEAR(corners[2].x, static_cast<float>(k.width), 1e-2f);
        EXPECT_NEAR(corners[2].y, static_cast<float>(k.height), 1e-2f);
        EXPECT_NEAR(corners[2].x - corners[0].x, 100.0f * k.factor, 1e-2f);
        // Each pass removes its canvas, so the next window size starts without the old one.
        c->object().destroy();
    }
}

// Expanding keeps the whole reference rectangle on screen: the smaller ratio scales, the longer
// side of the canvas grows.
TEST_F(UiRectTest, AnExpandingCanvasFitsTheWholeReferenceOnEveryScreen) {
    struct Case {
        int width, height;
        float factor;
    };
    // At 432 x 960 the ratios are 0.8 and 1; the smaller wins and the canvas measures 540 x 1200
    // units. The match of 0.5 passed below has no say in this mode, as it would give about 0.894
    // here.
    const Case cases[] = {
        {540, 960, 1.0f},    // the reference itself
        {432, 960, 0.8f},    // narrower: the width decides, the canvas is taller
        {720, 960, 1.0f},    // wider: the height decides, the canvas is wider
        {1080, 2400, 2.0f},  // a tall phone at its size
    };
    for (const Case& k : cases) {
        setScreen(k.width, k.height);
        Canvas* c = Canvas::createOverlay(world(), "Expanded", 0, {540, 960}, 0.5f);
        c->scaleMode = ScaleMode::Expand;
        EXPECT_NEAR(c->scaleFactor(), k.factor, 1e-4f) << k.width << "x" << k.height;
        EXPECT_GE(c->size().x, 540.0f - 1e-2f);
        EXPECT_GE(c->size().y, 960.0f - 1e-2f);
        c->object().destroy();
    }
    // The mode must also be readable by name from an asset's properties, not just settable in
    // code.
    Canvas* c = Canvas::createOverlay(world(), "Read", 0, {540, 960}, 0.5f);
    std::string error;
    ASSERT_TRUE(c->loadProperties(Json{{"scaleMode", "Expand"}}, error)) << error;
    EXPECT_EQ(c->scaleMode, ScaleMode::Expand);
}

TEST_F(UiRectTest, ZeroThirdScaleComponentStillDrawsAndCatchesPresses) {
    Canvas* c = canvas();
    Picture* p = picture("Panel", &c->object(), {100, 100});
    p->object().setLocalScale({1.0f, 1.0f, 0.0f});
    sw.frame();
    ASSERT_EQ(quads().size(), 1u);
    EXPECT_NEAR(quads()[0].corners[0].x, 220.0f, 1e-3f);
    EXPECT_EQ(hits(centre()), std::vector<Object*>{&p->object()});

    // A collapsed axis is another matter: nothing to see, nothing to press.
    p->object().setLocalScale({0.0f, 1.0f, 1.0f});
    // The quads still describe the frame before the change, so another frame has to run before
    // they can be seen to vanish.
    sw.frame();
    EXPECT_TRUE(quads().empty());
    EXPECT_TRUE(hits(centre()).empty());
}

TEST_F(UiRectTest, ATurnAboutZTurnsTheRectangleAndWhatItCatches) {
    Canvas* c = canvas();
    Picture* bar = picture("Spinner", &c->object(), {200, 20});
    bar->object().setLocalEulerAngles({0.0f, 0.0f, 90.0f});
    // The corners turn with the rectangle: corner 0 goes to (+10, -100) and corner 2 to (-10,
    // +100) from the centre. The x difference is therefore negative, hence the absolute values.
    const auto corners = rectOf(bar->object()).frame().screenCorners();
    // Standing upright now: 20 wide, 200 high, about the same centre.
    EXPECT_NEAR(std::abs(corners[2].x - corners[0].x), 20.0f, 1e-3f);
    EXPECT_NEAR(std::abs(corners[2].y - corners[0].y), 200.0f, 1e-3f);
    // A point 90 above the centre lies inside only the turned bar, and one 90 to the side only
    // inside the unturned one, so the pair shows that hit testing follows the rotation.
    EXPECT_EQ(hits(centre({0, 90})), std::vector<Object*>{&bar->object()});
    EXPECT_TRUE(hits(centre({90, 0})).empty());
}

TEST_F(UiRectTest, SetSizeHonoursStretchedAnchors) {
    Canvas* c = canvas();
    Object* o = element("Bar", &c->object(), {0, 0});
    UiRect* r = o->getComponent<UiRect>();
    r->anchorMin = {0, 0};
    r->anchorMax = {1, 0};
    r->setSize({300, 40});
    // The anchors span the full 540 width, so a width of 300 is stored as -240. Vertically they
    // coincide and the height needs no such correction.
    EXPECT_NEAR(r->sizeDelta.x, 300.0f - 540.0f, 1e-3f);
    expectNear(r->size(), {300, 40}, "size");
}

}  // namespace
}  // namespace engine::ui::testing
