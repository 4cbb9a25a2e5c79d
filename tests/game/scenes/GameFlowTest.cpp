// The game played through the scripted pointer, as a player would: home, the loading scene, the
// level map (drag, snap, tap), the confirm panel and the start of a level; the settings panel.
#include <gtest/gtest.h>

#include <cmath>
#include <optional>
#include <string>

#include "engine/ui/Label.h"
#include "engine/ui/Slider.h"
#include "game/progress/ShippedLevels.h"
#include "game/scenes/GameFixture.h"
#include "game/scenes/MapManager.h"
#include "game/services/ServicesManager.h"
#include "game/views/HomeViewController.h"
#include "game/views/LevelViewController.h"
#include "game/views/SettingPanelController.h"

namespace Quillory {
namespace {

class GameFlowTest : public testing::GameFixture {};

TEST_F(GameFlowTest, OpensOnTheHomeViewWithTheStoredProgress) {
    PlayerData record = PlayerDataHandler::FirstRunData(500);
    record.CurrentLevel = 7;
    record.TotalCoins = 1234;
    storeRecord(record);
    start();
    sw.seconds(1.0);
    EXPECT_EQ(world().scenes().activeScene(), "Home");
    EXPECT_EQ(views().ActiveViewType(), ViewType::HOME_VIEW);
    HomeViewController* home = views().HomeViewController();
    ASSERT_NE(home, nullptr);
    EXPECT_TRUE(home->object().activeInHierarchy());
    EXPECT_EQ(home->currentLevelText()->text, "Level: 7");
    EXPECT_EQ(home->totalCoinsText()->text, "1234");
    EXPECT_FLOAT_EQ(home->topPanelTrans()->anchoredPosition.y, HomeViewController::TopPanelShownY);
    EXPECT_FLOAT_EQ(home->playButtonTrans()->object().localScale().x, 1.0f);
}

TEST_F(GameFlowTest, PlayLeadsThroughLoadingToTheMapAndATappedLevelStarts) {
    PlayerData record = PlayerDataHandler::FirstRunData(500);
    record.CurrentLevel = 12;
    storeRecord(record);
    start();
    sw.seconds(1.0);

    tapView("HomeView/PlayButton");
    runUntilScene("Loading");
    EXPECT_EQ(views().ActiveViewType(), ViewType::LOADING_VIEW);
    runUntilScene("Level");
    EXPECT_EQ(views().ActiveViewType(), ViewType::LEVEL_VIEW);

    MapManager* map = MapManager::Instance();
    ASSERT_NE(map, nullptr);
    ASSERT_EQ(map->levelItems.size(), static_cast<std::size_t>(ShippedLevels::Count(world().resources())));
    sw.seconds(1.5);
    // Centred on the current level, which is focused once the strip has settled.
    ASSERT_TRUE(map->currentItem);
    EXPECT_EQ(map->currentItem->Level(), 12);
    EXPECT_NEAR(map->currentItem->object().position().z, 0.0f, 1e-3f);
    EXPECT_EQ(map->targetItem.get(), map->currentItem.get());
    EXPECT_NEAR(map->currentItem->visual()->localScale().x, MapManager::FocusScale, 1e-6f);

    // A drag from empty ground (far to the left of the path) scrolls, and the release snaps a dot
    // to the middle and focuses it.
    const float before = map->StripZ();
    pointer->press({40.0f, 300.0f});
    sw.frame();
    for (int i = 1; i <= 10; ++i) {
        pointer->moveTo({40.0f, 300.0f + 20.0f * i});
        sw.frame();
    }
    pointer->release();
    sw.frame();
    sw.seconds(1.5);
    EXPECT_GT(map->StripZ(), before + 1.0f);
    ASSERT_TRUE(map->targetItem);
    EXPECT_NEAR(map->targetItem->object().position().z, 0.0f, 1e-3f);
    EXPECT_NE(map->targetItem->Level(), 12);
    EXPECT_NEAR(map->targetItem->visual()->localScale().x, MapManager::FocusScale, 1e-6f);

    // A tap on an unlocked dot opens the confirm panel for it, without scrolling.
    LevelItemController* dot = map->targetItem.get();
    ASSERT_LE(dot->Level(), 12);
    const float settled = map->StripZ();
    tap(screenOf(dot->object().position()));
    LevelViewController* levelView = views().LevelViewController();
    ASSERT_TRUE(levelView->confirmPanel()->activeInHierarchy());
    EXPECT_EQ(levelView->levelText()->text, "LEVEL: " + std::to_string(dot->Level()));
    EXPECT_FALSE(map->dragging);
    EXPECT_FLOAT_EQ(map->StripZ(), settled);

    // Start stores the level as the target and loads the play scene through "Loading".
    const int chosen = dot->Level();
    tapView("LevelView/ConfirmPanel/Card/StartButton");
    EXPECT_EQ(PlayerDataHandler::GetTargetLevel(), chosen);
    runUntilScene("Loading");
    runUntilScene("Ingame");
    EXPECT_EQ(views().ActiveViewType(), ViewType::INGAME_VIEW);
    EXPECT_EQ(PlayerDataHandler::GetTargetLevel(), chosen);
}

TEST_F(GameFlowTest, TheCurrentLevelButtonBringsTheStripBackAndHomeGoesHome) {
    PlayerData record = PlayerDataHandler::FirstRunData(500);
    record.CurrentLevel = 30;
    storeRecord(record);
    start();
    sw.seconds(1.0);
    tapView("HomeView/PlayButton");
    runUntilScene("Level");
    MapManager* map = MapManager::Instance();
    sw.seconds(1.5);
    map->targetZ = map->lowerLimit;  // as after a long drag
    sw.seconds(2.0);
    tapView("LevelView/BottomBar/CurrentLevelButton");
    sw.seconds(2.0);
    EXPECT_NEAR(map->StripZ(), map->originalZ, 1e-3f);
    EXPECT_EQ(map->targetItem.get(), map->currentItem.get());

    tapView("LevelView/TopBar/HomeButton");
    runUntilScene("Loading");
    runUntilScene("Home");
    sw.seconds(1.0);
    EXPECT_EQ(views().ActiveViewType(), ViewType::HOME_VIEW);
    EXPECT_NE(ServicesManager::Instance(), nullptr);
}

TEST_F(GameFlowTest, SettingsSlidersChangeAndKeepTheVolumes) {
    start();
    sw.seconds(1.0);
    tapView("HomeView/BottomPanel/SettingButton");
    sw.seconds(0.6);
    SettingPanelController* panel = views().HomeViewController()->settingPanel();
    ASSERT_TRUE(panel->object().activeInHierarchy());
    EXPECT_TRUE(panel->musicOnTrans()->activeSelf());

    // Music to the very left: muted, stored, the off picture shown.
    const auto f = engine::ui::UiRect::frameOf(panel->musicSlider()->object());
    const glm::vec2 left = f.screenPoint({f.min.x - 20.0f, f.min.y + f.size.y * 0.5f});
    const glm::vec2 middle = f.screenPoint(f.min + f.size * 0.5f);
    pointer->press(middle);
    sw.frame();
    pointer->moveTo(left);
    sw.frame();
    pointer->release();
    sw.frame();
    EXPECT_FLOAT_EQ(panel->musicSlider()->value(), 0.0f);
    EXPECT_FLOAT_EQ(PlayerDataHandler::GetMusicValue(), 0.0f);
    EXPECT_FLOAT_EQ(audio->musicVolume(), 0.0f);
    EXPECT_FALSE(panel->musicOnTrans()->activeSelf());
    EXPECT_TRUE(panel->musicOffTrans()->activeSelf());

    // Sound to the middle.
    const auto s = engine::ui::UiRect::frameOf(panel->soundSlider()->object());
    tap(s.screenPoint(s.min + s.size * 0.5f));
    const float sound = panel->soundSlider()->value();
    EXPECT_GT(sound, 0.2f);
    EXPECT_LT(sound, 0.8f);
    EXPECT_FLOAT_EQ(PlayerDataHandler::GetSoundValue(), sound);
    EXPECT_FLOAT_EQ(audio->effectsVolume(), sound);  // heard at once, not only stored

    // Closed and opened again: the sliders come back where they were left.
    tapView("HomeView/SettingPanel/MainPanel/CloseButton");
    EXPECT_FALSE(panel->object().activeSelf());
    tapView("HomeView/BottomPanel/SettingButton");
    sw.seconds(0.6);
    EXPECT_FLOAT_EQ(panel->musicSlider()->value(), 0.0f);
    EXPECT_FLOAT_EQ(panel->soundSlider()->value(), sound);
    EXPECT_TRUE(panel->musicOffTrans()->activeSelf());
}

TEST_F(GameFlowTest, TheColourSymbolsSwitchIsOffFirstAndKeptBesideTheRecord) {
    start();
    sw.seconds(1.0);
    tapView("HomeView/BottomPanel/SettingButton");
    sw.seconds(0.6);
    SettingPanelController* panel = views().HomeViewController()->settingPanel();
    ASSERT_TRUE(panel->object().activeInHierarchy());
    EXPECT_FALSE(PlayerDataHandler::IsColorBlindAid());
    EXPECT_TRUE(panel->colorBlindOffTrans()->activeSelf());
    EXPECT_FALSE(panel->colorBlindOnTrans()->activeSelf());
    const std::optional<std::string> record = prefs->get(PlayerDataHandler::PLAYER_DATA);
    ASSERT_TRUE(record);

    tapView("HomeView/SettingPanel/MainPanel/ColorBlindRow/Toggle");
    EXPECT_TRUE(PlayerDataHandler::IsColorBlindAid());
    EXPECT_EQ(prefs->get(PlayerDataHandler::COLOR_BLIND_AID), std::optional<std::string>("1"));
    EXPECT_EQ(prefs->get(PlayerDataHandler::PLAYER_DATA), record) << "the record's stored shape is unchanged";
    EXPECT_TRUE(panel->colorBlindOnTrans()->activeSelf());
    EXPECT_FALSE(panel->colorBlindOffTrans()->activeSelf());

    // Kept when the panel opens again; a second tap turns it off.
    tapView("HomeView/SettingPanel/MainPanel/CloseButton");
    tapView("HomeView/BottomPanel/SettingButton");
    sw.seconds(0.6);
    EXPECT_TRUE(panel->colorBlindOnTrans()->activeSelf());
    tapView("HomeView/SettingPanel/MainPanel/ColorBlindRow/Toggle");
    EXPECT_FALSE(PlayerDataHandler::IsColorBlindAid());
    EXPECT_TRUE(panel->colorBlindOffTrans()->activeSelf());
}

}  // namespace
}  // namespace Quillory
