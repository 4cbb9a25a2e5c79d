/*
 * Runs the started game and checks the home view as it is shown, left and shown again: its balance
 * text, its level badge and the places its panels move between. Switching to the level view is
 * what closes it, and showing it again is what refreshes its texts. Each test first calls start()
 * and lets a second pass before it looks at anything.
 */
#include "game/views/HomeViewController.h"

#include <gtest/gtest.h>

#include "game/progress/CoinManager.h"
#include "game/progress/PlayerData.h"
#include "game/progress/PlayerDataHandler.h"
#include "game/progress/ShippedLevels.h"
#include "game/scenes/GameFixture.h"

namespace Quillory {
namespace {

class HomeViewControllerTest : public testing::GameFixture {
  protected:
    HomeViewController& home() { return *views().HomeViewController(); }
};

TEST_F(HomeViewControllerTest, TheBalanceFollowsTheCoinManagerOnlyWhileShown) {
    start();
    sw.seconds(1.0);
    CoinManager::Instance()->AddTotalCoins(25);
    // The game starts with 500 coins here, so adding 25 gives 525.
    EXPECT_EQ(home().totalCoinsText()->text, "525");

    views().OnShowView(ViewType::LEVEL_VIEW);
    CoinManager::Instance()->AddTotalCoins(100);
    // The balance is 625 by now, but the closed view no longer listens and keeps its old text.
    EXPECT_EQ(home().totalCoinsText()->text, "525");

    views().OnShowView(ViewType::HOME_VIEW);
    // Showing the view reads the balance anew, which brings in the 100 it missed.
    EXPECT_EQ(home().totalCoinsText()->text, "625");
    // Shown twice in a row: one handler, not two.
    views().OnShowView(ViewType::HOME_VIEW);
    EXPECT_EQ(CoinManager::Instance()->TotalCoinChanged.size(), 1u);
}

// Stored levels up to the last are shown as they are, and one past it, meaning all are done, falls
// back to the last. The case of 57 needs at least that many shipped levels.
TEST_F(HomeViewControllerTest, TheLevelBadgeNamesTheLevelToPlayAndTheLastOnceAllAreDone) {
    start();
    sw.seconds(1.0);
    const std::int32_t last = ShippedLevels::Count(world().resources());
    const std::string lastShown = "Level: " + std::to_string(last);
    for (const auto& [stored, shown] : {std::pair<std::int32_t, std::string>{1, "Level: 1"},
                                        {57, "Level: 57"},
                                        {last, lastShown},
                                        {last + 1, lastShown}}) {
        PlayerDataHandler::UpdateCurrentLevel(stored);
        // Leaves the home view first, so that the next call is a real showing that reads the level
        // just stored.
        views().OnShowView(ViewType::LEVEL_VIEW);
        views().OnShowView(ViewType::HOME_VIEW);
        EXPECT_EQ(home().currentLevelText()->text, shown) << stored;
    }
}

TEST_F(HomeViewControllerTest, ClosingPutsEverythingBackToItsHiddenPlace) {
    start();
    sw.seconds(1.0);
    home().OnClickSettingButton();
    // Gives the settings panel time to open, so that closing has something to undo.
    sw.seconds(0.6);
    ASSERT_TRUE(home().settingPanel()->object().activeSelf());

    views().OnShowView(ViewType::LEVEL_VIEW);
    // These checks follow without a step of the clock, so everything must be back in place as soon
    // as the view closes.
    EXPECT_FALSE(home().object().activeSelf());
    EXPECT_FALSE(home().settingPanel()->object().activeSelf());
    EXPECT_EQ(home().settingPanel()->mainPanelTrans()->object().localScale(), glm::vec3(0.0f));
    EXPECT_FLOAT_EQ(home().topPanelTrans()->anchoredPosition.y, HomeViewController::TopPanelHiddenY);
    EXPECT_FLOAT_EQ(home().bottomPanelTrans()->anchoredPosition.y, HomeViewController::BottomPanelHiddenY);
    EXPECT_EQ(home().gameNameTrans()->object().localScale(), glm::vec3(0.0f));
    EXPECT_EQ(home().playButtonTrans()->object().localScale(), glm::vec3(0.0f));

    // Shown again: the panels slide back in (the top one over 0.5 s, the bottom one over 0.75 s).
    views().OnShowView(ViewType::HOME_VIEW);
    sw.seconds(0.5);
    EXPECT_NEAR(home().topPanelTrans()->anchoredPosition.y, HomeViewController::TopPanelShownY, 1e-3f);
    EXPECT_GT(home().bottomPanelTrans()->anchoredPosition.y, HomeViewController::BottomPanelHiddenY);
    // The margin of 0.5 shows that the bottom panel is clearly still on its way when the top one
    // has arrived.
    EXPECT_LT(home().bottomPanelTrans()->anchoredPosition.y, HomeViewController::BottomPanelShownY - 0.5f);
    // Makes 0.8 s in all, just past the bottom panel's 0.75 s.
    sw.seconds(0.3);
    EXPECT_NEAR(home().bottomPanelTrans()->anchoredPosition.y, HomeViewController::BottomPanelShownY, 1e-3f);
    EXPECT_FALSE(home().settingPanel()->object().activeSelf());
}

}  // namespace
}  // namespace Quillory
