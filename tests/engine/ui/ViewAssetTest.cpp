/*
 * Loads views from JSON assets and checks the outcome at three levels: the values and references
 * of the built components, the drawn quads and a click on the live view, and the error logged for
 * a malformed asset. Each test gets a fresh stepped world whose resources come from the test
 * fixture directory. Component types are registered before a load, since the assets name them by
 * type. A failed load must return null and leave the object count as it was.
 */
#include <gtest/gtest.h>

#include "engine/core/Log.h"
#include "engine/core/Prefab.h"
#include "engine/input/ScriptedPointer.h"
#include "engine/render/Overlay.h"
#include "engine/ui/Button.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/InputField.h"
#include "engine/ui/Label.h"
#include "engine/ui/Picture.h"
#include "engine/ui/ScrollView.h"
#include "engine/ui/Slider.h"
#include "engine/ui/TouchBlocker.h"
#include "engine/ui/UiRect.h"
#include "engine/ui/UiSystem.h"
#include "engine/ui/VerticalLayout.h"
#include "support/SteppedWorld.h"

namespace engine::ui::testing {
namespace {

// Only the resource directory departs from the default configuration.
WorldConfig assetWorld() {
    WorldConfig c;
    // The test screen is a test fixture, not a packaged resource.
    c.resourceDir = QUILLORY_TEST_FIXTURE_DIR;
    return c;
}

class ViewAssetTest : public ::testing::Test {
  protected:
    // The world member is already built when this body runs; what matters is that registration
    // comes before the first prefab::load in a test.
    ViewAssetTest() { registerUiComponents(); }
    engine::testing::SteppedWorld sw{1.0 / 60.0, assetWorld()};
};

TEST_F(ViewAssetTest, LoadsAViewWithEveryWidgetKindFoundByPath) {
    // The capture has to exist before the load, or messages logged during it would be missed.
    log::LogCapture logs;
    Object* view = prefab::load(sw.world(), "UI/WidgetGallery");
    ASSERT_NE(view, nullptr);
    EXPECT_FALSE(logs.contains(log::Level::Error, ""));

    auto* canvas = view->getComponent<Canvas>();
    ASSERT_NE(canvas, nullptr);
    EXPECT_EQ(canvas->sortingOrder, 100);
    EXPECT_EQ(canvas->scaleMode, ScaleMode::ScaleWithScreenSize);
    Label* title = view->find("Card/Title")->getComponent<Label>();
    // The words in angle brackets survive the conversion to plain text, so they count as text here
    // and not as markup.
    EXPECT_EQ(RichText::plainText(title->text), "Widget gallery <all kinds>");
    EXPECT_EQ(title->alignment, TextAlignment::MiddleCenter);
    auto* button = view->find("Card/PlayButton")->getComponent<Button>();
    ASSERT_NE(button, nullptr);
    EXPECT_FLOAT_EQ(button->colors.fadeDuration, 0.12f);
    auto* slider = view->find("Card/Volume")->getComponent<Slider>();
    EXPECT_FLOAT_EQ(slider->value(), 0.7f);
    // Comparing pointers shows that the reference written in the asset resolved to this view's own
    // element; the input field and scroll view are checked the same way.
    EXPECT_EQ(slider->fillRect(), view->find("Card/Volume/Fill Area/Fill")->getComponent<UiRect>());
    auto* field = view->find("Card/GiftCode")->getComponent<InputField>();
    EXPECT_EQ(field->characterLimit, 64);
    EXPECT_EQ(field->textComponent(), view->find("Card/GiftCode/GiftCodeText")->getComponent<Label>());
    // The alpha comes from one byte of a colour: 0x4D is 77, and 77 / 255 is about 0.302.
    EXPECT_NEAR(field->selectionColor.w, 0x4D / 255.0f, 1e-6f);
    auto* scroll = view->find("Card/ScrollView")->getComponent<ScrollView>();
    EXPECT_EQ(scroll->content(), view->find("Card/ScrollView/Viewport/Content")->getComponent<UiRect>());
    EXPECT_FLOAT_EQ(scroll->scrollSensitivity, 18.0f);
    auto* icon = view->find("Card/Icon")->getComponent<Picture>();
    ASSERT_NE(icon->sprite, nullptr);
    EXPECT_EQ(icon->sprite->width, 2);
    // Pixels take four bytes each, row by row. In a picture two wide, index 3 is the second pixel
    // of the second row, and its alpha is byte 4 * 3 + 3 = 15.
    EXPECT_EQ(icon->sprite->rgba[4 * 3 + 3], 128);  // the bottom-right pixel is half transparent
    EXPECT_NE(view->find("CornerBlocker")->getComponent<TouchBlocker>(), nullptr);
    // A path that leads nowhere gives null and not an error.
    EXPECT_EQ(view->find("Card/Missing"), nullptr);
}

TEST_F(ViewAssetTest, TheLoadedViewDrawsAndTakesPresses) {
    Object* view = prefab::load(sw.world(), "UI/WidgetGallery");
    ASSERT_NE(view, nullptr);
    // The cast is unchecked, so the world must hold a ScriptedPointer as its PointerDevice.
    auto& pointer = static_cast<ScriptedPointer&>(sw->services().get<PointerDevice>());
    auto* button = view->find("Card/PlayButton")->getComponent<Button>();
    int clicks = 0;
    button->onClick.add([&] { ++clicks; });
    // The first frame draws the view, and the layer, quad and content checks below rely on it.
    sw.frame();

    const auto& layers = sw->services().get<OverlayQueue>().layers();
    // The whole view shares one canvas and so yields a single layer, which carries the canvas's
    // sorting order.
    ASSERT_EQ(layers.size(), 1u);
    EXPECT_EQ(layers[0].sortingOrder, 100);
    EXPECT_GT(layers[0].quads.size(), 20u);
    // The scroll content grew to hold its text and overflows the viewport, which clips it.
    auto* content = view->find("Card/ScrollView/Viewport/Content")->getComponent<UiRect>();
    EXPECT_GT(content->size().y, 100.0f);
    bool clipped = false;
    for (const OverlayQuad& q : layers[0].quads)
        clipped = clipped || q.clipped;
    EXPECT_TRUE(clipped);

    const auto corners = button->object().getComponent<UiRect>()->frame().screenCorners();
    // The average of two opposite corners is the button's centre, so the test keeps working if the
    // asset moves the button.
    const glm::vec2 middle = (corners[0] + corners[2]) * 0.5f;
    pointer.press(middle);
    // Press and release each get their own frame, and the pair must count as exactly one click.
    sw.frame();
    pointer.release();
    sw.frame();
    EXPECT_EQ(clicks, 1);
}

TEST_F(ViewAssetTest, AMalformedAssetNamesTheFileAndElementAndLoadsAsAbsent) {
    struct Case {
        const char* name;
        const char* json;
        const char* message;
    };
    // Each message starts with the asset name, then the element's path from the root, then the
    // component and the member. The enumeration case stops before the list of allowed names, so
    // adding a name won't break it. Text that isn't JSON has no element to point to, so just the
    // asset name is expected.
    const Case cases[] = {
        {"wrong member type",
         R"({ "name": "Panel", "children": [ { "name": "Card", "children": [ { "name": "Title",
              "components": [ { "type": "Label", "fontSize": "big" } ] } ] } ] })",
         R"(UI/Broken: Panel/Card/Title: Label: "fontSize" must be a number)"},
        {"bad vector", R"({ "name": "Panel", "components": [ { "type": "Rect", "size": [1] } ] })",
         R"(UI/Broken: Panel: Rect: "size" must be an array of two numbers)"},
        {"unknown enumeration",
         R"({ "name": "Panel", "components": [ { "type": "Label", "alignment": "Centre" } ] })",
         R"(UI/Broken: Panel: Label: "alignment" must be one of)"},
        {"bad colour", R"({ "name": "Panel", "components": [ { "type": "Picture", "color": "#GG0000" } ] })",
         R"(UI/Broken: Panel: Picture: "color" must be a colour)"},
        {"missing sprite",
         R"({ "name": "Panel", "components": [ { "type": "Picture", "sprite": "UI/Sprites/Nowhere" } ] })",
         R"(UI/Broken: Panel: Picture: "sprite" names a missing picture: UI/Sprites/Nowhere)"},
        {"bad button colours",
         R"({ "name": "Panel", "components": [ { "type": "Button", "colors": { "pressed": 3 } } ] })",
         R"(UI/Broken: Panel: Button: colors: "pressed" must be a colour)"},
        {"not JSON", R"({ "name": "Panel", )", "UI/Broken"},
    };
    for (const Case& k : cases) {
        // The cases share one asset name, so every pass puts its own text in place before loading.
        sw->resources().addOverride("UI/Broken", k.json);
        // A new capture per case keeps an earlier case's error from satisfying this one.
        log::LogCapture logs;
        // Counted just before the load, so a parent or child created before the error was found
        // would show up as a difference.
        const std::size_t before = sw->objectCount();
        EXPECT_EQ(prefab::load(sw.world(), "UI/Broken"), nullptr) << k.name;
        EXPECT_TRUE(logs.contains(log::Level::Error, k.message)) << k.name;
        EXPECT_EQ(sw->objectCount(), before) << k.name << ": nothing half-built is left";
    }
}

}  // namespace
}  // namespace engine::ui::testing
