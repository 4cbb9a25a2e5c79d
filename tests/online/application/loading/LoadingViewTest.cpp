// The online loading card on a stepped clock, built from its packaged view asset.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "engine/core/Object.h"
#include "engine/core/Resources.h"
#include "engine/ui/Button.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Label.h"
#include "engine/ui/Slider.h"
#include "online/application/loading/LoadingView.h"
#include "online/ui/ConfigCtrl.h"
#include "online/ui/CustomLanguageKey.h"
#include "online/ui/OnlineViewLayer.h"
#include "support/SteppedWorld.h"

namespace online {
namespace {

using engine::testing::SteppedWorld;

// Looks the wording up through ConfigCtrl by key, so expectations built on it follow the text
// table instead of repeating its sentences.
std::string Text(const char* key) {
    return ConfigCtrl::GetStringByKey(key);
}

// Each test gets its own stepped world with a card already open in it. Tests set targets or texts
// on the card, move time with sw.frame() or sw.seconds(), then compare the card's state with what
// its widgets show.
class LoadingViewTest : public ::testing::Test {
  protected:
    void SetUp() override {
        view = LoadingView::OpenView();
        // A fatal failure here makes gtest skip the test body, so the tests may use view without
        // checking it again.
        ASSERT_NE(view, nullptr);
    }
    // Runs before the fixture's members are destroyed, so the card closes while sw still exists.
    // It also holds for a test that has closed the card itself, since closing with nothing open
    // does nothing.
    void TearDown() override { LoadingView::CloseView(); }

    // An unset label yields "<missing>", so an absent widget shows up as a readable mismatch
    // instead of a null dereference.
    std::string Shown(const engine::Ref<engine::ui::Label>& label) const {
        return label ? label->text : std::string("<missing>");
    }

    SteppedWorld sw;
    // Not owned: CloseView ends the card's life, so a test that closes and reopens must take the
    // new pointer.
    LoadingView* view = nullptr;
};

TEST_F(LoadingViewTest, OpensFromItsAssetWithEveryTextFilled) {
    EXPECT_EQ(LoadingView::Instance(), view);
    EXPECT_EQ(LoadingView::OpenView(), view) << "an open card is returned as it is";
    engine::ui::Canvas* canvas = OnlineViewLayer::onlineCanvas();
    ASSERT_NE(canvas, nullptr);
    EXPECT_EQ(view->object().parent(), &canvas->object()) << "on the online view layer";
    EXPECT_GE(canvas->sortingOrder, LoadingView::SortingOrder);
    // Fatal, because the checks below dereference the buttons and the bar.
    ASSERT_TRUE(view->progressBar && view->errorPanel && view->retryButton && view->quitButton);

    EXPECT_EQ(Shown(view->loadingText), "Loading");
    EXPECT_EQ(Shown(view->statusText), "Preparing");
    EXPECT_EQ(Shown(view->percentText), "0%");
    EXPECT_EQ(Shown(view->tipText), Text(CustomLanguageKey::LoadingTipKeys[0]));
    EXPECT_EQ(Shown(view->errorTipText), Text(CustomLanguageKey::LoadingErrorTip));
    EXPECT_EQ(view->retryButton->object().getComponentInChildren<engine::ui::Label>(true)->text, "Retry");
    EXPECT_EQ(view->quitButton->object().getComponentInChildren<engine::ui::Label>(true)->text, "Quit");
    EXPECT_FALSE(view->ErrorShowing());
    EXPECT_EQ(view->progressBar->normalizedValue(), 0.0f);
}

TEST_F(LoadingViewTest, CloseClearsTheCardAndAReopenedOneStartsFromZero) {
    view->SetProgress(0.8f);
    sw.seconds(3.0);
    ASSERT_GT(view->DisplayedProgress(), 0.5f);
    // The Ref reads null once its object is destroyed, which a raw pointer could not tell.
    // Instance() is null right after the close, while the object is checked only after a further
    // frame.
    engine::Ref<engine::Object> first = &view->object();
    LoadingView::CloseView();
    EXPECT_EQ(LoadingView::Instance(), nullptr);
    sw.frame();
    EXPECT_EQ(first.get(), nullptr) << "the card's object is gone";
    LoadingView::CloseView();  // nothing open: nothing happens

    view = LoadingView::OpenView();
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(view->DisplayedProgress(), 0.0f);
    EXPECT_EQ(view->TargetProgress(), 0.0f);
    EXPECT_EQ(Shown(view->percentText), "0%");
}

TEST_F(LoadingViewTest, TheTargetOnlyGrowsUntilAResetToZero) {
    struct Step {
        float set;
        float target;
    };
    const struct Case {
        const char* name;
        std::vector<Step> steps;
    } cases[] = {
        {"lower value kept", {{0.5f, 0.5f}, {0.3f, 0.5f}}},
        {"higher value taken", {{0.2f, 0.2f}, {0.6f, 0.6f}}},
        {"above one counts as one", {{1.7f, 1.0f}}},
        {"zero resets", {{0.9f, 0.9f}, {0.0f, 0.0f}, {0.1f, 0.1f}}},
        {"below zero resets", {{0.9f, 0.9f}, {-1.0f, 0.0f}}},
    };
    for (const Case& c : cases) {
        // All cases share one card, so each starts from a reset. Without it the 0.5 left by the
        // first case would hide the 0.2 of the second.
        view->SetProgress(0.0f);
        for (const Step& s : c.steps) {
            view->SetProgress(s.set);
            EXPECT_FLOAT_EQ(view->TargetProgress(), s.target) << c.name << " after " << s.set;
        }
    }
}

TEST_F(LoadingViewTest, ResetToZeroRedrawsTheBarAndStopsTheDotsAtOnce) {
    view->SetProgress(0.6f);
    // At 0.35 s a dot, 1.2 s gives three dots, short of the wrap to none at 1.4 s.
    sw.seconds(1.2);
    ASSERT_GT(view->DisplayedProgress(), 0.3f);
    ASSERT_GT(view->DotCount(), 0);
    // No frame is stepped after this call, so the reset itself has to redraw the bar and both
    // texts.
    view->SetProgress(-1.0f);
    EXPECT_EQ(view->DisplayedProgress(), 0.0f);
    EXPECT_EQ(view->DotCount(), 0);
    EXPECT_EQ(view->progressBar->normalizedValue(), 0.0f);
    EXPECT_EQ(Shown(view->percentText), "0%");
    EXPECT_EQ(Shown(view->statusText), "Preparing");
}

TEST_F(LoadingViewTest, TheBarGlidesByTheGapAndNeverSlowerThanTheFloor) {
    view->SetProgress(0.24f);
    sw.frame();
    // A frame lasts 1/60 s and the bar covers 1.8 times the remaining gap per second: 0.24 * 1.8 /
    // 60 = 0.0072.
    EXPECT_NEAR(view->DisplayedProgress(), 0.24f * 1.8f / 60.0f, 1e-6f) << "0.0072 on the first frame";

    float previous = view->DisplayedProgress();
    int frames = 1;
    // The frame cap ends the loop if the bar never arrives.
    while (view->DisplayedProgress() < view->TargetProgress() && frames < 600) {
        sw.frame();
        ++frames;
        const float step = view->DisplayedProgress() - previous;
        // The arriving step is left out, since it is cut to the remaining gap and may be shorter
        // than the floor.
        if (view->DisplayedProgress() < view->TargetProgress()) {
            // The floor is 0.18 per second, or 0.003 a frame. It takes over once the gap is under
            // 0.1, where 1.8 times the gap falls below 0.18.
            EXPECT_GE(step, 0.18f / 60.0f - 1e-6f) << "frame " << frames;
        }
        previous = view->DisplayedProgress();
    }
    EXPECT_EQ(view->DisplayedProgress(), 0.24f) << "stops on the target, not beyond";
    // Without the floor each frame would only take 3% off the gap and the bar would creep. With
    // it, about 29 frames bring the gap to 0.1 and some 33 more close it.
    EXPECT_LT(frames, 120);
    EXPECT_FLOAT_EQ(view->progressBar->normalizedValue(), 0.24f);
    EXPECT_EQ(Shown(view->percentText), "24%");
    sw.seconds(1.0);
    EXPECT_EQ(view->DisplayedProgress(), 0.24f);
}

// 12.5 goes down to 12 and 37.5 up to 38, both to the even neighbour. 0.999 already reads 100%, so
// the text can get there before the bar does.
TEST(LoadingViewPercentTest, RoundsToTheNearestWholeNumberWithHalvesToEven) {
    const struct Case {
        float shown;
        const char* text;
    } cases[] = {
        {0.0f, "0%"},    {0.125f, "12%"}, {0.375f, "38%"},  {0.005f, "0%"},
        {0.126f, "13%"}, {0.5f, "50%"},   {0.999f, "100%"}, {1.0f, "100%"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(LoadingView::PercentText(c.shown), c.text) << c.shown;
}

TEST_F(LoadingViewTest, DotsCountUpEveryThirtyFiveHundredthsAndWrapAfterThree) {
    // Surrounding blanks and the newline are trimmed before the text is stored, so the dots follow
    // the last word directly.
    view->SetStatusText("  Checking terms \n");
    EXPECT_EQ(view->Status(), "Checking terms");
    const char* lines[] = {"Checking terms.", "Checking terms..", "Checking terms...", "Checking terms"};
    for (const char* line : lines) {
        sw.seconds(0.35);
        EXPECT_EQ(Shown(view->statusText), line);
    }
    // An empty or all-blank status falls back to the default text.
    view->SetStatusText("");
    EXPECT_EQ(view->Status(), "Preparing");
    view->SetStatusText(" \t ");
    EXPECT_EQ(view->Status(), "Preparing");
}

TEST_F(LoadingViewTest, TipsRotateEveryTwoPointTwoSecondsAndCycle) {
    const auto& keys = CustomLanguageKey::LoadingTipKeys;
    // Stopping 0.1 s before the first change keeps each later check clear of a boundary: after i
    // more steps of 2.2 s exactly i changes have happened. The last round, i equal to the number
    // of keys, proves the wrap to tip 0.
    sw.seconds(2.1);
    EXPECT_EQ(view->TipIndex(), 0);
    for (std::size_t i = 1; i <= keys.size(); ++i) {
        sw.seconds(2.2);
        EXPECT_EQ(view->TipIndex(), static_cast<int>(i % keys.size()));
        EXPECT_EQ(Shown(view->tipText), Text(keys[i % keys.size()]));
    }
}

TEST_F(LoadingViewTest, TheErrorPanelFreezesTheCardUntilRetry) {
    view->SetProgress(0.5f);
    // After 0.4 s the bar is near 0.26 of its 0.5 target and one dot is out, so everything still
    // has room to move when the panel freezes it.
    sw.seconds(0.4);
    const float bar = view->DisplayedProgress();
    const int dots = view->DotCount();
    const std::string tip = Shown(view->tipText);
    int retries = 0;
    // An empty message selects the default error text.
    view->ShowError("", [&] { ++retries; }, {});
    EXPECT_TRUE(view->ErrorShowing());
    EXPECT_EQ(Shown(view->errorText), Text(CustomLanguageKey::LoadingErrorMessage));
    EXPECT_EQ(Shown(view->errorTipText), Text(CustomLanguageKey::LoadingErrorTip));

    // Long enough for many dot and tip changes, and for the bar to arrive, if anything still ran.
    sw.seconds(30.0);
    EXPECT_EQ(view->DisplayedProgress(), bar);
    EXPECT_EQ(view->DotCount(), dots);
    EXPECT_EQ(Shown(view->tipText), tip);

    view->retryButton->click();
    EXPECT_EQ(retries, 1);
    EXPECT_FALSE(view->ErrorShowing());
    sw.frame();
    EXPECT_GT(view->DisplayedProgress(), bar) << "the bar moves again after Retry";
    EXPECT_FALSE(sw->quitRequested());
}

TEST_F(LoadingViewTest, QuitRunsItsActionThenQuitsAndQuitsWithoutOne) {
    for (bool withAction : {true, false}) {
        // A fresh world each round, so the quit request left by the first cannot satisfy the
        // second.
        SteppedWorld own;
        // OpenView would otherwise return the card that SetUp opened.
        LoadingView::CloseView();
        LoadingView* card = LoadingView::OpenView();
        ASSERT_NE(card, nullptr);
        int quits = 0;
        card->ShowError("Sign-in failed. Please try again.", {},
                        withAction ? std::function<void()>([&] { ++quits; }) : std::function<void()>());
        EXPECT_EQ(Shown(card->errorText), "Sign-in failed. Please try again.");
        ASSERT_FALSE(own->quitRequested());
        card->quitButton->click();
        EXPECT_EQ(quits, withAction ? 1 : 0);
        EXPECT_TRUE(own->quitRequested()) << (withAction ? "with" : "without") << " a quit action";
        LoadingView::CloseView();
    }
}

TEST(LoadingViewAssetTest, AnAssetWithoutItsPartsStillKeepsTheState) {
    SteppedWorld sw;
    // The override has to be in place before OpenView, which builds the card from this asset. It
    // holds the LoadingView component alone, with no labels, bar or panel.
    sw->resources().addOverride(LoadingView::AssetPath,
                                R"({ "name": "Bare", "components": [ { "type": "LoadingView" } ] })");
    LoadingView* view = LoadingView::OpenView();
    ASSERT_NE(view, nullptr);
    view->SetProgress(0.4f);
    view->SetStatusText("Verifying login");
    // Ample time: the glide to 0.4 takes roughly 1.3 s.
    sw.seconds(3.0);
    EXPECT_FLOAT_EQ(view->DisplayedProgress(), 0.4f);
    EXPECT_EQ(view->Status(), "Verifying login");
    view->ShowError("x", {}, {});
    EXPECT_FALSE(view->ErrorShowing()) << "no panel to show";
    // Needed before the second override, because an open card would be returned as it is and the
    // new asset never read.
    LoadingView::CloseView();

    // An object without a LoadingView component counts as a failed open and leaves no instance
    // behind.
    sw->resources().addOverride(LoadingView::AssetPath, R"({ "name": "NoCard" })");
    EXPECT_EQ(LoadingView::OpenView(), nullptr);
    EXPECT_EQ(LoadingView::Instance(), nullptr);
}

}  // namespace
}  // namespace online
