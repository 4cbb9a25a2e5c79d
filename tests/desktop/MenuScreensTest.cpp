// The menus drawn for real: the home view, its settings panel and the level map, each written as a
// screenshot (into QUILLORY_SCREENSHOT_DIR, or the system's temporary folder) and checked by a few
// of its pixels.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <memory>

#include "DesktopFixture.h"
#include "GameWindowFixture.h"
#include "PlayerInput.h"
#include "engine/core/SceneManager.h"
#include "engine/render/Camera.h"
#include "engine/render/Overlay.h"
#include "engine/storage/MemoryPreferences.h"
#include "engine/ui/Label.h"
#include "engine/ui/UiRect.h"
#include "game/input/InputManager.h"
#include "game/progress/PlayerDataHandler.h"
#include "game/scenes/GameSetup.h"
#include "game/scenes/LoadingManager.h"
#include "game/scenes/MapManager.h"
#include "game/views/HomeViewController.h"
#include "game/views/LevelViewController.h"
#include "game/views/SettingPanelController.h"
#include "game/views/ViewManager.h"

namespace Quillory {
namespace {

class MenuScreensTest : public testing::GameWindowFixture {
  protected:
    PlayerData StartRecord() const override {
        PlayerData d = PlayerDataHandler::FirstRunData(500);
        d.CurrentLevel = 12;
        d.TotalCoins = 1280;
        for (int level = 1; level < 12; ++level)
            d.ListStarData.push_back({level, 1 + level % 3});
        return d;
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

// The settings panel through the window: the Sound and Music pills turn their sound off and back on
// at the volume it had; there is no remove-ads button in a game without ads; every button lies
// inside the panel's card and none overlaps another.
TEST_F(MenuScreensTest, TheSettingsPillsSwitchTheSoundsOffAndBackOn) {
    frames(90);
    engine::testing::PlayerInput player(*app, world);
    HomeViewController* home = ViewManager::Instance()->HomeViewController();
    player.tap(*home->object().find("BottomPanel/SettingButton"));
    frames(40);
    SettingPanelController* panel =
        home->object().find("SettingPanel")->getComponent<SettingPanelController>();
    ASSERT_NE(panel, nullptr);
    ASSERT_TRUE(panel->object().activeInHierarchy());
    panel->soundSlider()->setValue(0.6f);
    frames(2);
    struct Pill {
        const char* name;
        engine::ui::Slider* slider;
        engine::Object* on;
        engine::Object* off;
        float (*stored)();
    };
    const Pill pills[] = {
        {"sound", panel->soundSlider(), panel->soundOnTrans(), panel->soundOffTrans(),
         &PlayerDataHandler::GetSoundValue},
        {"music", panel->musicSlider(), panel->musicOnTrans(), panel->musicOffTrans(),
         &PlayerDataHandler::GetMusicValue},
    };
    for (const Pill& p : pills) {
        SCOPED_TRACE(p.name);
        const float before = p.slider->value();
        ASSERT_GT(before, 0.0f);
        ASSERT_TRUE(p.on->activeInHierarchy());
        player.tap(*p.on);
        EXPECT_FLOAT_EQ(p.slider->value(), 0.0f);
        EXPECT_FLOAT_EQ(p.stored(), 0.0f);
        EXPECT_FALSE(p.on->activeInHierarchy());
        ASSERT_TRUE(p.off->activeInHierarchy());
        player.tap(*p.off);
        EXPECT_FLOAT_EQ(p.slider->value(), before);
        EXPECT_FLOAT_EQ(p.stored(), before);
        EXPECT_TRUE(p.on->activeInHierarchy());
    }
    engine::Object* card = panel->object().find("MainPanel");
    EXPECT_EQ(card->find("RemoveAdsButton"), nullptr);
    const glm::vec4 inside = player.windowRectOf(*card);
    std::vector<glm::vec4> buttons;
    for (const char* name :
         {"RateButton", "LogoutButton", "CloseButton", "ColorBlindRow/Toggle", "SoundRow/SoundOn",
          "MusicRow/MusicOn", "SoundRow/SoundSlider", "MusicRow/MusicSlider"}) {
        engine::Object* o = card->find(name);
        ASSERT_NE(o, nullptr) << name;
        const glm::vec4 r = player.windowRectOf(*o);
        EXPECT_GE(r.x, inside.x - 1.0f) << name;
        EXPECT_GE(r.y, inside.y - 1.0f) << name;
        EXPECT_LE(r.z, inside.z + 1.0f) << name;
        EXPECT_LE(r.w, inside.w + 1.0f) << name;
        for (const glm::vec4& other : buttons)
            EXPECT_FALSE(r.x < other.z - 1.0f && other.x < r.z - 1.0f && r.y < other.w - 1.0f &&
                         other.y < r.w - 1.0f)
                << name << " overlaps another control";
        buttons.push_back(r);
    }
    shoot("quillory-settings-pills");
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

// The map opened at the first and at the last level: the title's bar and the current-level button's
// bar are solid, the current level's dot shows between them, and its label (three digits at the end)
// fits inside its dot.
class MapEndsTest : public MenuScreensTest, public ::testing::WithParamInterface<int> {};

TEST_P(MapEndsTest, TheCurrentDotShowsBetweenTheBarsWithItsLabelInside) {
    const int level = GetParam();
    PlayerData d = PlayerDataHandler::LoadData();
    d.CurrentLevel = level;
    d.TargetLevel = level;
    PlayerDataHandler::SaveData(d);
    frames(30);
    LoadingManager::SetTargetScene("Level");
    world.scenes().loadScene("Loading");
    for (int i = 0; i < 300 && world.scenes().activeScene() != "Level"; ++i)
        frame();
    ASSERT_EQ(world.scenes().activeScene(), "Level");
    frames(90);
    MapManager* map = MapManager::Instance();
    ASSERT_NE(map, nullptr);
    ASSERT_TRUE(map->currentItem);
    ASSERT_EQ(map->currentItem->Level(), level);
    const engine::Image shot = shoot("quillory-map-level-" + std::to_string(level));
    for (float y : {0.03f, 0.97f}) {
        const glm::ivec3 bar = pixel(shot, 0.97f, y);
        EXPECT_LT(bar.x + bar.y + bar.z, 300) << "bar at " << y;
    }
    engine::Camera* camera = engine::Camera::main(world);
    const glm::vec2 size = camera->screenSize();
    const glm::vec3 centre = camera->worldToScreenPoint(map->currentItem->object().position());
    const float fromTop = 1.0f - centre.y / size.y;
    EXPECT_GT(fromTop, 110.0f / 960.0f);
    EXPECT_LT(fromTop, 1.0f - 130.0f / 960.0f);
    // The width on screen of the dot's coloured face (radius 0.5 in the visual's frame, which is
    // scaled by 0.01 besides the dot's own size) against its label's.
    const engine::Object* visual = map->currentItem->object().child(0);
    ASSERT_NE(visual, nullptr);
    const float face = 0.5f * visual->lossyScale().x * 100.0f;
    const glm::vec3 right =
        camera->worldToScreenPoint(map->currentItem->object().position() + glm::vec3(face, 0.0f, 0.0f));
    const engine::ui::Label* label = map->currentItem->levelText();
    ASSERT_NE(label, nullptr);
    const engine::ui::RectFrame f = engine::ui::UiRect::frameOf(label->object());
    const float labelWidth =
        f.screenPoint({f.min.x + label->preferredWidth(), f.min.y}).x - f.screenPoint(f.min).x;
    EXPECT_LT(labelWidth, 2.0f * (right.x - centre.x) * 0.95f) << label->text;
}

INSTANTIATE_TEST_SUITE_P(Ends, MapEndsTest, ::testing::Values(1, 100));

}  // namespace
}  // namespace Quillory
