// The menus drawn for real: the home view, its settings panel and the level map, each written as a
// screenshot (into QUILLORY_SCREENSHOT_DIR, or the system's temporary folder) and checked by a few
// of its pixels.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <memory>

#include "DesktopFixture.h"
#include "engine/core/SceneManager.h"
#include "engine/render/Overlay.h"
#include "engine/storage/MemoryPreferences.h"
#include "game/input/InputManager.h"
#include "game/progress/PlayerDataHandler.h"
#include "game/scenes/GameSetup.h"
#include "game/scenes/LoadingManager.h"
#include "game/scenes/MapManager.h"
#include "game/views/HomeViewController.h"
#include "game/views/LevelViewController.h"
#include "game/views/ViewManager.h"

namespace Quillory {
namespace {

class MenuScreensTest : public engine::testing::DesktopFixture {
  protected:
    void SetUp() override {
        DesktopFixture::SetUp();
        if (NoDisplay())
            return;
        InputManager::Reset();
        world.services().set<engine::Preferences>(std::make_unique<engine::MemoryPreferences>());
        PlayerDataHandler::SetStore(nullptr);
        PlayerData d = PlayerDataHandler::FirstRunData(500);
        d.CurrentLevel = 12;
        d.TotalCoins = 1280;
        for (int level = 1; level < 12; ++level)
            d.ListStarData.push_back({level, 1 + level % 3});
        PlayerDataHandler::SaveData(d);
        GameSetup::Install(world);
    }
    void TearDown() override {
        PlayerDataHandler::ResetCaches();
        InputManager::Reset();
        DesktopFixture::TearDown();
    }
};

TEST_F(MenuScreensTest, HomeViewAndSettingsPanel) {
    frames(90);
    ASSERT_EQ(ViewManager::Instance()->ActiveViewType(), ViewType::HOME_VIEW);
    const engine::Image home = shoot("quillory-home");
    // The play button sits just below the middle: green, brighter in green than in red or blue.
    const glm::ivec3 play = pixel(home, 0.5f, 0.58f);
    EXPECT_GT(play.y, play.x + 40);
    EXPECT_GT(play.y, play.z + 40);

    ViewManager::Instance()->HomeViewController()->OnClickSettingButton();
    frames(45);
    const engine::Image settings = shoot("quillory-settings");
    // The panel's card is white-ish in its middle band, the dimmed backdrop dark at the edge.
    const glm::ivec3 card = pixel(settings, 0.1f, 0.5f);
    EXPECT_GT(card.x + card.y + card.z, 600);
    const glm::ivec3 edge = pixel(settings, 0.02f, 0.5f);
    EXPECT_LT(edge.x + edge.y + edge.z, card.x + card.y + card.z - 200);
}

TEST_F(MenuScreensTest, LevelMap) {
    frames(30);
    LoadingManager::SetTargetScene("Level");
    world.scenes().loadScene("Loading");
    frames(24);
    ASSERT_EQ(ViewManager::Instance()->ActiveViewType(), ViewType::LOADING_VIEW);
    const engine::Image loading = shoot("quillory-loading");
    // The bar is partly filled with yellow on its left, still dark on its right.
    const glm::ivec3 filled = pixel(loading, 0.2f, 0.578f);
    EXPECT_GT(filled.x, filled.z + 60);
    for (int i = 0; i < 200 && world.scenes().activeScene() != "Level"; ++i)
        frame();
    ASSERT_EQ(world.scenes().activeScene(), "Level");
    frames(90);
    ASSERT_NE(MapManager::Instance(), nullptr);
    const engine::Image map = shoot("quillory-map");
    // Grass fills the middle of the screen around the dots.
    const glm::ivec3 grass = pixel(map, 0.15f, 0.7f);
    EXPECT_GT(grass.y, grass.z);

    ViewManager::Instance()->LevelViewController()->ShowConfirmPanel(9);
    frames(2);
    const engine::Image confirm = shoot("quillory-confirm");
    const glm::ivec3 card = pixel(confirm, 0.16f, 0.58f);
    EXPECT_GT(card.x + card.y + card.z, 600);
}

}  // namespace
}  // namespace Quillory
