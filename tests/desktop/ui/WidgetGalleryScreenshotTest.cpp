// The UI test screen drawn for real: every widget kind of the toolkit on one canvas, checked by its
// pixels and written out as a screenshot.
#include <gtest/gtest.h>

#include <filesystem>

#include "desktop/DesktopFixture.h"
#include "desktop/ScreenFacts.h"
#include "engine/core/Prefab.h"
#include "engine/core/Resources.h"
#include "engine/ui/Label.h"
#include "engine/ui/UiRect.h"
#include "engine/ui/UiSystem.h"

namespace engine::testing {
namespace {

class WidgetGalleryScreenshotTest : public DesktopFixture {
  protected:
    // The colour of the screen pixel at the centre of an element, or at a fraction of its rectangle.
    glm::vec3 colourAt(const Image& img, const std::string& path, glm::vec2 fraction = {0.5f, 0.5f}) {
        Object* o = view->find(path);
        EXPECT_NE(o, nullptr) << path;
        if (!o)
            return glm::vec3(-1.0f);
        const auto c = ui::UiRect::frameOf(*o).screenCorners();
        const glm::vec2 p = c[0] + (c[2] - c[0]) * fraction;
        const int x = static_cast<int>(p.x);
        const int y = img.height - 1 - static_cast<int>(p.y);
        const std::size_t i = (static_cast<std::size_t>(y) * static_cast<std::size_t>(img.width) +
                               static_cast<std::size_t>(x)) *
                              4;
        return glm::vec3(img.rgba[i], img.rgba[i + 1], img.rgba[i + 2]) / 255.0f;
    }
    Object* view = nullptr;
};

void expectColour(glm::vec3 actual, glm::vec3 expected, const char* what) {
    EXPECT_NEAR(actual.x, expected.x, 0.05f) << what;
    EXPECT_NEAR(actual.y, expected.y, 0.05f) << what;
    EXPECT_NEAR(actual.z, expected.z, 0.05f) << what;
}

TEST_F(WidgetGalleryScreenshotTest, EveryWidgetKindShowsOnScreen) {
    world.resources().setRoot(QUILLORY_TEST_FIXTURE_DIR);
    ui::registerUiComponents();
    view = prefab::load(world, "UI/WidgetGallery");
    ASSERT_NE(view, nullptr);
    const auto shot = std::filesystem::temp_directory_path() / "quillory-widget-gallery.png";
    std::filesystem::remove(shot);
    for (int i = 0; i < 3; ++i)
        frame();
    app->requestScreenshot(shot);
    frame();
    const Image img = app->capture();
    ASSERT_GT(img.width, 0);

    expectColour(colourAt(img, "Background", {0.02f, 0.5f}), glm::vec3(0x1E, 0x2A, 0x3A) / 255.0f,
                 "background");
    expectColour(colourAt(img, "Card/PlayButton", {0.05f, 0.5f}), glm::vec3(0x1A, 0x73, 0xE8) / 255.0f,
                 "button");
    expectColour(colourAt(img, "Card/Volume", {0.3f, 0.5f}), glm::vec3(0x34, 0xA8, 0x53) / 255.0f,
                 "slider fill");
    expectColour(colourAt(img, "Card/Volume", {0.9f, 0.2f}), glm::vec3(0xDA, 0xDC, 0xE0) / 255.0f,
                 "slider rest");
    expectColour(colourAt(img, "Card/Progress", {0.2f, 0.5f}), glm::vec3(0xFB, 0xBC, 0x04) / 255.0f,
                 "filled part");
    expectColour(colourAt(img, "Card/Progress", {0.8f, 0.5f}), glm::vec3(1.0f),
                 "unfilled part shows the card");
    expectColour(colourAt(img, "Card/Icon", {0.1f, 0.9f}), glm::vec3(1, 0, 0), "sprite's top-left pixel");
    expectColour(colourAt(img, "Card/Icon", {0.1f, 0.1f}), glm::vec3(0, 0, 1), "sprite's bottom-left pixel");

    // The title's glyphs darken part of its rectangle on the white card.
    int dark = 0;
    for (float fx = 0.05f; fx < 0.95f; fx += 0.01f)
        dark += colourAt(img, "Card/Title", {fx, 0.5f}).x < 0.5f ? 1 : 0;
    EXPECT_GT(dark, 5);

    // The scroll view's text runs past its viewport and is cut there: the card below stays white.
    auto* content = view->find("Card/ScrollView/Viewport/Content")->getComponent<ui::UiRect>();
    auto* viewport = view->find("Card/ScrollView/Viewport")->getComponent<ui::UiRect>();
    ASSERT_GT(content->size().y, viewport->size().y);
    int darkBelow = 0;
    for (float fx = 0.05f; fx < 0.95f; fx += 0.01f)
        for (float fy : {-0.01f, -0.03f, -0.05f})
            darkBelow += colourAt(img, "Card/ScrollView", {fx, fy}).x < 0.9f ? 1 : 0;
    EXPECT_EQ(darkBelow, 0);

    // The card lies on the screen with every widget of it inside it, no two of its controls over
    // each other, and the title's text fits the card.
    const Object* card = view->find("Card");
    ASSERT_NE(card, nullptr);
    EXPECT_TRUE(OnScreen(*card, img));
    for (const Object* widget : card->children())
        EXPECT_TRUE(Inside(*widget, *card));
    EXPECT_TRUE(ControlsOnScreenApart(*card, img));
    EXPECT_TRUE(TextFits(*view->find("Card/Title")->getComponent<ui::Label>()));

    EXPECT_TRUE(std::filesystem::exists(shot));
    EXPECT_EQ(app->lastScreenshot(), shot);
}

}  // namespace
}  // namespace engine::testing
