// Shipped levels drawn for real with the HUD over them, on a portrait window and on windows of the
// narrowest phone and of a tablet; the first play's tutorial, step by step; the last level won.
// Each screen is written as a screenshot (into QUILLORY_SCREENSHOT_DIR, or the system's temporary
// folder) for people to look at, and checked for the layout facts it is for: every piece and door
// drawn inside the window, clear of the HUD's star panel above and its tool buttons below.
#include <gtest/gtest.h>

#include <SDL.h>

#include <memory>
#include <string>

#include <fmt/format.h>

#include "DesktopFixture.h"
#include "PlayerInput.h"
#include "engine/core/Object.h"
#include "engine/core/SceneManager.h"
#include "engine/storage/MemoryPreferences.h"
#include "engine/ui/UiRect.h"
#include "game/art/BoardModels.h"
#include "game/board/BlockController.h"
#include "game/board/DoorController.h"
#include "game/board/GridManager.h"
#include "game/board/PieceController.h"
#include "game/input/InputManager.h"
#include "game/play/IngameManager.h"
#include "game/progress/PlayerDataHandler.h"
#include "game/progress/ShippedLevels.h"
#include "game/scenes/GameSetup.h"
#include "game/views/EndGameViewController.h"
#include "game/views/IngameViewController.h"
#include "game/views/TutorialPanelController.h"
#include "game/views/ViewManager.h"

namespace Quillory {
namespace {

struct Window {
    const char* name;
    int width, height;
};

class FramingScreens : public engine::testing::DesktopFixture {
  protected:
    void Open(int level, bool watchedTutorial) {
        if (NoDisplay())
            GTEST_SKIP();
        if (!installed) {
            InputManager::Reset();
            world.services().set<engine::Preferences>(std::make_unique<engine::MemoryPreferences>());
            PlayerDataHandler::SetStore(nullptr);
            PlayerData d = PlayerDataHandler::FirstRunData(500);
            d.WatchedTutorial = watchedTutorial;
            PlayerDataHandler::SaveData(d);
            GameSetup::Install(world);
            installed = true;
            frames(2);
        }
        PlayerDataHandler::UpdateCurrentLevel(level);
        PlayerDataHandler::UpdateTargetLevel(level);
        world.scenes().loadScene(GameSetup::IngameScene);
        frames(60);
        ASSERT_NE(IngameManager::Instance(), nullptr);
        ASSERT_EQ(IngameManager::Instance()->IngameState(), IngameState::Ingame_Playing);
    }
    void TearDown() override {
        PlayerDataHandler::ResetCaches();
        InputManager::Reset();
        DesktopFixture::TearDown();
    }
    void seconds(double s) { frames(static_cast<int>(s * 60.0 + 0.5)); }
    // A left click at a point of the window (y down).
    void Click(int x, int y) {
        for (Uint32 type : {SDL_MOUSEBUTTONDOWN, SDL_MOUSEBUTTONUP}) {
            SDL_Event e{};
            e.type = type;
            e.button.button = SDL_BUTTON_LEFT;
            e.button.x = x;
            e.button.y = y;
            e.button.state = type == SDL_MOUSEBUTTONDOWN ? SDL_PRESSED : SDL_RELEASED;
            e.button.clicks = 1;
            SDL_PushEvent(&e);
            frames(3);
        }
    }
    bool installed = false;
    IngameViewController* Hud() const {
        return dynamic_cast<IngameViewController*>(ViewManager::Instance()->IngameViewController());
    }
};

class FramingScreensTest : public FramingScreens, public ::testing::WithParamInterface<Window> {
  protected:
    engine::DesktopOptions Options() const override {
        engine::DesktopOptions options = DesktopFixture::Options();
        options.width = GetParam().width;
        options.height = GetParam().height;
        return options;
    }
};

TEST_P(FramingScreensTest, ShippedLevelsWithTheHud) {
    for (int level : {3, 5, 45, 60, 100}) {
        SCOPED_TRACE(level);
        Open(level, true);
        shoot(fmt::format("quillory-framing-level{}-{}", level, GetParam().name));
        engine::testing::PlayerInput player(*app, world);
        const glm::ivec2 size = player.windowSize();
        const engine::Object& hud = Hud()->object();
        const float top = player.windowRectOf(*hud.find("StarPanel")).w;        // its bottom edge
        const float bottom = player.windowRectOf(*hud.find("BoostButtons")).y;  // its top edge
        std::vector<glm::vec3> drawn;
        for (const PieceController* piece : GridManager::Instance()->activePieces)
            for (const BlockController* block : piece->BlockViews())
                for (float dx : {-0.5f, 0.5f})
                    for (float dz : {-0.5f, 0.5f})
                        drawn.push_back(block->object().position() +
                                        glm::vec3(dx, BoardModels::blockTop, dz));
        for (const auto& door : GridManager::Instance()->activeDoors)
            drawn.push_back(door->object().position());
        ASSERT_FALSE(drawn.empty());
        for (const glm::vec3& p : drawn) {
            const glm::vec2 at = player.windowPointOf(p);
            EXPECT_GE(at.x, 0.0f) << "off the left edge";
            EXPECT_LE(at.x, static_cast<float>(size.x)) << "off the right edge";
            EXPECT_GE(at.y, top) << "under the star panel";
            EXPECT_LE(at.y, bottom) << "under the tool buttons";
        }
    }
}

// 540 x 960 portrait, and at 960 high a 9:20 phone and a 3:4 tablet (the virtual display is 1024
// high, so the taller phone windows are drawn at their shape, not their size).
INSTANTIATE_TEST_SUITE_P(Windows, FramingScreensTest,
                         ::testing::Values(Window{"540x960", 540, 960}, Window{"9x20", 432, 960},
                                           Window{"3x4", 720, 960}),
                         [](const ::testing::TestParamInfo<Window>& p) {
                             return std::string("Window") + p.param.name;
                         });

class FramingTutorialScreensTest : public FramingScreens {};

TEST_F(FramingTutorialScreensTest, TheTutorialStepByStep) {
    Open(1, false);
    TutorialPanelController* tutorial = Hud()->TutorialPanel();
    ASSERT_TRUE(tutorial->object().activeSelf());
    shoot("quillory-tutorial-step1");
    Click(270, 880);  // anywhere: the panel takes the tap
    EXPECT_TRUE(tutorial->IsShownFirst());
    shoot("quillory-tutorial-step2");
    Click(270, 880);
    EXPECT_FALSE(tutorial->object().activeSelf());
    shoot("quillory-tutorial-done");
}

TEST_F(FramingTutorialScreensTest, TheLastLevelWon) {
    Open(ShippedLevels::Current(), true);
    IngameManager::Instance()->CompletedLevel();
    seconds(3.5);
    ASSERT_EQ(ViewManager::Instance()->ActiveViewType(), ViewType::ENDGAME_VIEW);
    auto* end = dynamic_cast<EndGameViewController*>(ViewManager::Instance()->EndGameViewController());
    ASSERT_NE(end, nullptr);
    EXPECT_TRUE(end->MapButton()->activeSelf());
    EXPECT_FALSE(end->NextLevelButton()->activeSelf());
    shoot("quillory-last-level-won");
}

}  // namespace
}  // namespace Quillory
