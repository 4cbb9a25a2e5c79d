/*
 * Steps the loading scene frame by frame and checks its pacing, its bar and where it ends. A test
 * names the target with SetTargetScene before it loads "Loading", then runs frames until the
 * expected scene is active. The spacing test builds its own world with shorter frames, and the
 * percent text is checked without a scene.
 */
#include "game/scenes/LoadingManager.h"

#include <gtest/gtest.h>

#include <vector>

#include "engine/ui/Label.h"
#include "engine/ui/Slider.h"
#include "game/scenes/GameFixture.h"
#include "game/views/LoadingViewController.h"

namespace Quillory {
namespace {

class LoadingManagerTest : public testing::GameFixture {
  protected:
    // The bar's value on every frame until the target scene replaced the loading scene.
    std::vector<float> barUntilLoaded(const std::string& target) {
        std::vector<float> values;
        // The cap of 200 frames ends the loop if the target never loads; the caller's checks then
        // fail.
        for (int i = 0; i < 200 && world().scenes().activeScene() != target; ++i) {
            sw.frame();
            const float v = views().LoadingViewController()->loadingSlider()->value();
            // A value held over several frames is kept once, so the list holds steps and not
            // frames.
            if (values.empty() || v != values.back())
                values.push_back(v);
        }
        return values;
    }
};

TEST_F(LoadingManagerTest, FillsTheBarInFortyEightStepsThenLoadsTheTarget) {
    start();
    sw.seconds(0.5);
    LoadingManager::SetTargetScene("Level");
    world().scenes().loadScene("Loading");
    sw.frame();
    EXPECT_EQ(views().ActiveViewType(), ViewType::LOADING_VIEW);
    const std::vector<float> values = barUntilLoaded("Level");
    ASSERT_FALSE(values.empty());
    // Between the opening and the closing reset to 0.
    std::vector<float> steps(values.begin() + (values.front() == 0.0f ? 1 : 0), values.end());
    if (!steps.empty() && steps.back() == 0.0f)
        steps.pop_back();
    ASSERT_EQ(steps.size(), 48u);
    // The last of the 48 steps is 0.02 * 48 = 0.96, so no step reaches 1.
    for (std::size_t i = 0; i < steps.size(); ++i)
        EXPECT_NEAR(steps[i], 0.02f * static_cast<float>(i + 1), 1e-4f) << i;
    EXPECT_EQ(views().LoadingViewController()->loadingPercentText()->text, "0%");  // closed: reset
    EXPECT_EQ(world().scenes().activeScene(), "Level");
    EXPECT_EQ(views().ActiveViewType(), ViewType::LEVEL_VIEW);
}

TEST_F(LoadingManagerTest, StepsAreAtLeastAHundredthOfASecondApart) {
    // With 1/200 s frames each 0.01 s wait takes two frames.
    engine::testing::SteppedWorld fast(1.0 / 200.0);
    fast->services().set<engine::Preferences>(std::make_unique<engine::MemoryPreferences>());
    GameSetup::Install(fast.world());
    fast.seconds(0.5);
    LoadingManager::SetTargetScene("Home");
    fast->scenes().loadScene("Loading");
    int frames = 0;
    // The game opens on Home, so one frame must pass before that name can mean that loading has
    // ended.
    while (fast->scenes().activeScene() != "Home" || frames == 0) {
        fast.frame();
        if (++frames > 400)
            break;
    }
    // 48 waits of two frames make 96; the few frames above that are left for the scene changes.
    EXPECT_GE(frames, 96);
    EXPECT_LT(frames, 110);
}

TEST_F(LoadingManagerTest, AnEmptyOrUnknownTargetGoesHome) {
    for (const char* target : {"", "NoSuchScene"}) {
        start();
        sw.seconds(0.5);
        LoadingManager::SetTargetScene(target);
        world().scenes().loadScene("Loading");
        // Home is already active here, so waiting for it directly would prove nothing.
        runUntilScene("Loading");
        runUntilScene("Home");
        sw.seconds(0.5);
        EXPECT_EQ(views().ActiveViewType(), ViewType::HOME_VIEW) << target;
    }
}

TEST(LoadingViewText, PercentInShortestFormToTwoDecimals) {
    const std::pair<float, const char*> cases[] = {
        {0.0f, "0%"},   {0.02f, "2%"},        {0.5f, "50%"},       {0.96f, "96%"},
        {1.0f, "100%"}, {0.33333f, "33.33%"}, {0.1234f, "12.34%"}, {0.0005f, "0.05%"}};
    for (const auto& [amount, text] : cases)
        EXPECT_EQ(LoadingViewController::PercentText(amount), text) << amount;
}

}  // namespace
}  // namespace Quillory
