// The online loading card drawn for real at two progress values and with its error panel, checked by
// its pixels and kept as screenshots.
#include <gtest/gtest.h>

#include "desktop/DesktopFixture.h"
#include "desktop/ScreenFacts.h"
#include "engine/ui/Button.h"
#include "engine/ui/Label.h"
#include "engine/ui/Slider.h"
#include "engine/ui/UiRect.h"
#include "online/application/loading/LoadingView.h"

namespace engine::testing {
namespace {

class LoadingViewScreenshotTest : public DesktopFixture {
  protected:
    void SetUp() override {
        DesktopFixture::SetUp();
        if (NoDisplay())
            return;
        view = online::LoadingView::OpenView();
        ASSERT_NE(view, nullptr);
    }
    void TearDown() override {
        online::LoadingView::CloseView();
        DesktopFixture::TearDown();
    }
    // The colour of the screen pixel at a fraction of an element's rectangle (from its bottom-left).
    static glm::ivec3 colourAt(const Image& img, const Object& o, glm::vec2 fraction) {
        const auto c = ui::UiRect::frameOf(o).screenCorners();
        const glm::vec2 p = c[0] + (c[2] - c[0]) * fraction;
        return pixel(img, p.x / static_cast<float>(img.width - 1),
                     1.0f - p.y / static_cast<float>(img.height - 1));
    }
    // Glides the bar onto `progress` and shoots the card (a whole second per frame: the glide covers
    // any gap within one such frame, and few frames keep the software renderer quick).
    Image shootAt(float progress, const std::string& name) {
        view->SetProgress(progress);
        for (int i = 0; i < 2; ++i)
            app->frame(1.0);
        EXPECT_FLOAT_EQ(view->DisplayedProgress(), progress);
        return shoot(name);
    }
    online::LoadingView* view = nullptr;
};

// The game's look: a violet bar on a lilac track, a white card shading to lilac on the sky-to-violet
// page (its middle row, where the checks look).
constexpr glm::ivec3 Fill{0x7B, 0x6C, 0xF0};
constexpr glm::ivec3 Track{0xE4, 0xDE, 0xFF};
constexpr glm::ivec3 Card{0xF7, 0xF4, 0xFF};
constexpr glm::ivec3 Page{0x7F, 0x99, 0xF7};

void expectNear(glm::ivec3 actual, glm::ivec3 expected, const char* what) {
    EXPECT_NEAR(actual.x, expected.x, 12) << what;
    EXPECT_NEAR(actual.y, expected.y, 12) << what;
    EXPECT_NEAR(actual.z, expected.z, 12) << what;
}

TEST_F(LoadingViewScreenshotTest, TheBarFillsToItsProgress) {
    if (NoDisplay())
        return;
    view->SetStatusText("Checking terms");
    const Object& bar = view->progressBar->object();
    for (const auto& [progress, name] :
         {std::pair{0.3f, "quillory-online-loading-30"}, std::pair{0.75f, "quillory-online-loading-75"}}) {
        const Image img = shootAt(progress, name);
        ASSERT_GT(img.width, 0);
        expectNear(colourAt(img, bar, {progress - 0.1f, 0.5f}), Fill, "filled part");
        expectNear(colourAt(img, bar, {progress + 0.1f, 0.5f}), Track, "unfilled part");
        EXPECT_EQ(view->percentText->text, online::LoadingView::PercentText(progress));
    }
    // The card is white around its texts, the page behind it the game's sky-to-violet shade.
    const Object* card = view->object().find("Card");
    ASSERT_NE(card, nullptr);
    const Image img = shoot("quillory-online-loading-75b");
    expectNear(colourAt(img, *card, {0.03f, 0.5f}), Card, "card");
    expectNear(pixel(img, 0.02f, 0.5f), Page, "page");
    // The card lies on the screen, the bar and its texts inside it, each text fitting its box.
    EXPECT_TRUE(OnScreen(*card, img));
    EXPECT_TRUE(Inside(bar, *card));
    for (const ui::Label* text : {view->statusText.get(), view->percentText.get()}) {
        ASSERT_NE(text, nullptr);
        EXPECT_TRUE(Inside(text->object(), *card));
        EXPECT_TRUE(TextFits(*text));
        EXPECT_TRUE(Apart(text->object(), bar));
    }
}

TEST_F(LoadingViewScreenshotTest, TheErrorPanelDimsTheCardAndShowsItsButtons) {
    if (NoDisplay())
        return;
    view->SetProgress(0.45f);
    app->frame(1.0);
    view->ShowError("Sign-in failed. Please try again.", {}, {});
    const Image img = shoot("quillory-online-loading-error");
    ASSERT_GT(img.width, 0);
    expectNear(colourAt(img, view->retryButton->object(), {0.08f, 0.5f}), {0x4B, 0xC3, 0x6B}, "retry button");
    expectNear(colourAt(img, view->quitButton->object(), {0.08f, 0.5f}), {0x8C, 0x95, 0xA8}, "quit button");
    const Object* dialog = view->object().find("ErrorPanel/Dialog");
    ASSERT_NE(dialog, nullptr);
    expectNear(colourAt(img, *dialog, {0.03f, 0.5f}), Card, "dialog");
    // The page around the dialog is darkened by the panel's veil.
    const glm::ivec3 page = pixel(img, 0.02f, 0.5f);
    EXPECT_LT(page.x + page.y + page.z, (Page.x + Page.y + Page.z) / 2);
    // The dialog lies on the screen, its message and buttons inside it and none over another.
    ExpectDialogLaidOut(*dialog, *view->errorText, view->retryButton->object(), view->quitButton->object(),
                        img);
}

}  // namespace
}  // namespace engine::testing
