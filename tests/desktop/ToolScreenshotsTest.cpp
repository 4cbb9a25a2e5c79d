// The five tools used on the play scene drawn for real, as a player uses them: a click on the tool's
// button in the in-game view arms it, a click on the board applies it (SDL mouse events through the
// window's event queue), and the tool is taken from the player's stock once it was used. Each tool is
// written as a screenshot at its acting moment (into QUILLORY_SCREENSHOT_DIR, or the system's
// temporary folder): the last frame before it acts, with the tool in its final pose, and for the
// magnet a few frames into its pull.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>

#include "DesktopFixture.h"
#include "GameWindowFixture.h"
#include "ScreenFacts.h"
#include "engine/core/SceneManager.h"
#include "engine/render/Camera.h"
#include "engine/render/ImageFile.h"
#include "engine/render/Screen.h"
#include "engine/storage/MemoryPreferences.h"
#include "engine/ui/UiRect.h"
#include "game/board/BlockController.h"
#include "game/board/GridManager.h"
#include "game/board/PieceController.h"
#include "game/input/InputManager.h"
#include "game/play/IngameManager.h"
#include "game/progress/PlayerDataHandler.h"
#include "game/scenes/GameSetup.h"
#include "game/scenes/PlayScene.h"
#include "game/views/BoostButtonController.h"
#include "game/views/IngameViewController.h"
#include "game/views/ViewManager.h"

namespace Quillory {
namespace {

// A 6 x 5 board with a red door on the left at (0, 2) and a target for every tool: a green bar to
// saw, a yellow pair with a frozen cell, a purple pair with a locked cell, an orange pair with a
// decaying cell, two red pieces for the magnet and a blue single that stays. No tapped block stands
// right behind another one (the sphere cast would find the one in front) or in the front row, which
// the tool prompt covers.
LevelData ToolBoard() {
    LevelData level;
    level.InitializeGrid(6, 5);
    level.gridData->FillAll();
    level.doors = {DoorData({0, 2}, PuzzleColor::Red), DoorData({5, 2}, PuzzleColor::Blue)};
    auto piece = [](int id, PuzzleColor color, std::vector<CellCoord> cells, CellCoord stateCell = {-1, -1},
                    BlockState state = BlockState::None) {
        BlockData b(id, color);
        b.positions = std::move(cells);
        if (state != BlockState::None)
            b.SetCellState(stateCell, state);
        return b;
    };
    level.InitializeDefaultPowerUps();
    level.blocks = {
        piece(1, PuzzleColor::Green, {{1, 4}, {2, 4}, {3, 4}}),
        piece(2, PuzzleColor::Yellow, {{1, 1}, {2, 1}}, {2, 1}, BlockState::Frozen),
        piece(3, PuzzleColor::Purple, {{4, 1}, {4, 2}}, {4, 1}, BlockState::Locked),
        piece(4, PuzzleColor::Orange, {{4, 4}, {5, 4}}, {5, 4}, BlockState::Decay),
        piece(5, PuzzleColor::Red, {{1, 2}, {2, 2}}),
        piece(6, PuzzleColor::Red, {{3, 0}}),
        piece(7, PuzzleColor::Blue, {{5, 0}}),
    };
    return level;
}

class ToolScreenshotsTest : public testing::GameWindowFixture {
  protected:
    PlayerData StartRecord() const override {
        PlayerData d = PlayerDataHandler::FirstRunData(500);
        d.CurrentLevel = 80;
        d.TargetLevel = 80;
        d.WatchedTutorial = true;
        return d;
    }
    void BeforeInstall() override {
        for (PowerUpType tool : {PowerUpType::Saw, PowerUpType::Hammer, PowerUpType::Key, PowerUpType::Cooler,
                                 PowerUpType::Magnet})
            BoostButtonController::AddStoredCount(tool, 2);
    }
    void SetUp() override {
        GameWindowFixture::SetUp();
        if (NoDisplay())
            return;
        frames(2);
        world.scenes().registerScene("ToolShow", [](engine::World& w) {
            IngameManager* controller = PlayScene::build(w);
            controller->testLevelData = ToolBoard();
            controller->testLevelName = "Level_80";  // every tool unlocked
        });
        world.scenes().loadScene("ToolShow");
        frames(30);
        play = IngameManager::Instance();
        auto* views = ViewManager::Instance();
        ingameView = views ? dynamic_cast<IngameViewController*>(views->IngameViewController()) : nullptr;
    }
    GridManager* Grid() const { return GridManager::Instance(); }
    BlockController* BlockAt(CellCoord c) const {
        CellData* cell = Grid()->GetCellAt(c);
        PieceController* piece = cell ? cell->occupyingPiece.get() : nullptr;
        if (piece)
            for (BlockController* b : piece->BlockViews())
                if (b->GridPos() == c)
                    return b;
        return nullptr;
    }
    // A left click at a screen point (pixels from the bottom left), pushed into SDL's queue like a
    // player's.
    void ClickScreen(glm::vec2 at) {
        const auto& screen = world.services().get<engine::Screen>();
        const int x = static_cast<int>(at.x / screen.pixelRatio);
        const int y = static_cast<int>((static_cast<float>(screen.height) - at.y) / screen.pixelRatio);
        SDL_Event e{};
        e.type = SDL_MOUSEMOTION;
        e.motion.x = x;
        e.motion.y = y;
        SDL_PushEvent(&e);
        frame();
        e = SDL_Event{};
        e.type = SDL_MOUSEBUTTONDOWN;
        e.button.button = SDL_BUTTON_LEFT;
        e.button.state = SDL_PRESSED;
        e.button.clicks = 1;
        e.button.x = x;
        e.button.y = y;
        SDL_PushEvent(&e);
        frames(2);
        e.type = SDL_MOUSEBUTTONUP;
        e.button.state = SDL_RELEASED;
        SDL_PushEvent(&e);
    }
    // A click where a world point appears.
    void Click(const glm::vec3& worldPoint) {
        const glm::vec3 s = engine::Camera::main(world)->worldToScreenPoint(worldPoint);
        ClickScreen({s.x, s.y});
    }
    // A click on the middle of the tool's button.
    void ClickButton(PowerUpType tool) {
        BoostButtonController* button = ingameView->Button(tool);
        ASSERT_NE(button, nullptr);
        const glm::vec4 r = engine::ui::UiRect::frameOf(button->object()).screenBounds();
        ClickScreen({(r.x + r.z) * 0.5f, (r.y + r.w) * 0.5f});
        frames(2);
    }

    // Opens the tool's prompt, clicks, and runs frames until acted() holds (at most 5 s, about
    // actsAfter seconds after the click); the frame
    // `offset` frames from the acting one (-1: the last one before it) is written as name.png.
    // Then runs until the prompt closes and returns its report.
    bool Use(PowerUpType tool, const glm::vec3& at, const std::string& name, double actsAfter,
             std::function<bool()> acted, int offset = -1) {
        ClickButton(tool);
        EXPECT_TRUE(ingameView->IsMessagePanelShown()) << name;
        EXPECT_EQ(ingameView->MessagePanelPowerUpType(), tool);
        const std::int32_t stock = BoostButtonController::StoredCount(tool);
        Click(at);
        const double clicked = world.time().time;
        engine::Image previous;
        bool shot = false;
        for (int i = 0; i < 300 && !shot; ++i) {
            frame();
            if (!acted()) {
                if (world.time().time > clicked + actsAfter - 0.1)  // reading pixels is slow
                    previous = app->capture();
                continue;
            }
            for (int k = 0; k < offset; ++k)
                frame();
            const std::filesystem::path file = screenshotFolder() / (name + ".png");
            const engine::Image kept = offset < 0 ? previous : app->capture();
            EXPECT_TRUE(engine::writePng(kept, file)) << file;
            ExpectFramed(kept, at, name);
            shot = true;
        }
        EXPECT_TRUE(shot) << name << " never acted";
        for (int i = 0; i < 300 && play->StopControl(); ++i)
            frame();
        EXPECT_FALSE(ingameView->IsMessagePanelShown());
        return BoostButtonController::StoredCount(tool) == stock - 1;
    }

    // The frame shows what it is for: the tapped point inside the window and clear of the tool's
    // prompt and of the in-game view's buttons, which lie on the screen, none over another.
    void ExpectFramed(const engine::Image& img, const glm::vec3& at, const std::string& name) {
        using namespace engine::testing;
        SCOPED_TRACE(name);
        ASSERT_GT(img.width, 0);
        const glm::vec3 s = engine::Camera::main(world)->worldToScreenPoint(at);
        const glm::vec4 point{s.x, s.y, s.x, s.y};
        EXPECT_TRUE(Inside(point, BoxOf(img))) << "the tapped point";
        ASSERT_NE(ingameView->MessagePanel(), nullptr);
        const engine::Object& prompt = ingameView->MessagePanel()->object();
        EXPECT_TRUE(OnScreen(prompt, img));
        EXPECT_TRUE(Apart(point, BoxOf(prompt))) << "the prompt covers the tapped point";
        EXPECT_TRUE(ControlsOnScreenApart(ingameView->object(), img));
        for (const engine::ui::Button* button :
             ingameView->object().getComponentsInChildren<engine::ui::Button>())
            EXPECT_TRUE(Apart(point, BoxOf(button->object())))
                << button->object().name() << " covers the tapped point";
    }

    IngameManager* play = nullptr;
    IngameViewController* ingameView = nullptr;
};

struct ToolShot {
    const char* name;
    PowerUpType tool;
    CellCoord target;  // the tapped block's cell; for the magnet, the door's
    double actsAfter;
    int offset;
};

class ToolShotTest : public ToolScreenshotsTest, public ::testing::WithParamInterface<ToolShot> {};

TEST_P(ToolShotTest, TheToolAtItsActingMoment) {
    const ToolShot& c = GetParam();
    ASSERT_NE(ingameView, nullptr);
    ASSERT_EQ(play->IngameState(), IngameState::Ingame_Playing);
    ASSERT_EQ(Grid()->activePieces.size(), 7u);
    const std::string file = std::string("quillory-tool-") + c.name;
    if (c.tool == PowerUpType::Magnet) {
        // Tapped on the floor beside the door; the pull has begun once a red cup is off its block.
        std::vector<CupController*> red;
        for (CellCoord cell : {CellCoord{1, 2}, CellCoord{2, 2}, CellCoord{3, 0}})
            for (const auto& cup : BlockAt(cell)->Cups())
                red.push_back(cup.get());
        const glm::vec3 door = Grid()->GridToWorldPosition(c.target);
        EXPECT_TRUE(Use(
            c.tool, door + glm::vec3(0.8f, 0.0f, 0.0f), file, c.actsAfter,
            [red] {
                return std::any_of(red.begin(), red.end(),
                                   [](CupController* cup) { return !cup->object().parent(); });
            },
            c.offset));
        EXPECT_EQ(BlockAt({1, 2}), nullptr);
        EXPECT_EQ(BlockAt({3, 0}), nullptr);
        EXPECT_EQ(Grid()->activePieces.size(), 5u);
    } else if (c.tool == PowerUpType::Saw) {
        EXPECT_TRUE(Use(
            c.tool, BlockAt(c.target)->object().position(), file, c.actsAfter,
            [this] { return Grid()->activePieces.size() != 7u; }, c.offset));
        EXPECT_EQ(Grid()->activePieces.size(), 8u);
    } else {
        BlockController* block = BlockAt(c.target);
        EXPECT_TRUE(Use(
            c.tool, block->object().position(), file, c.actsAfter,
            [block] { return block->BlockState() == BlockState::None; }, c.offset));
    }
}

std::string ToolShotName(const ::testing::TestParamInfo<ToolShot>& info) {
    std::string name = info.param.name;
    name[0] = static_cast<char>(name[0] - 'a' + 'A');
    return name;
}

// The magnet's picture is taken a few frames into its pull, with the first cups in the air.
INSTANTIATE_TEST_SUITE_P(Tools, ToolShotTest,
                         ::testing::Values(ToolShot{"saw", PowerUpType::Saw, {2, 4}, 2.65, -1},
                                           ToolShot{"hammer", PowerUpType::Hammer, {2, 1}, 0.65, -1},
                                           ToolShot{"key", PowerUpType::Key, {4, 1}, 1.9, -1},
                                           ToolShot{"cooler", PowerUpType::Cooler, {5, 4}, 1.65, -1},
                                           ToolShot{"magnet", PowerUpType::Magnet, {0, 2}, 0.65, 8}),
                         ToolShotName);

}  // namespace
}  // namespace Quillory
