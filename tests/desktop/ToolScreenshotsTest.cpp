// The five tools used on the play scene drawn for real, as a player uses them: with a tool's prompt
// open, a mouse click on the board (SDL events through the window's event queue). Each tool is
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
#include "engine/render/Camera.h"
#include "engine/render/ImageFile.h"
#include "engine/render/Screen.h"
#include "engine/storage/MemoryPreferences.h"
#include "game/board/BlockController.h"
#include "game/board/GridManager.h"
#include "game/board/PieceController.h"
#include "game/input/InputManager.h"
#include "game/play/IngameManager.h"
#include "game/play/PlayFixture.h"
#include "game/play/PlayScene.h"
#include "game/progress/PlayerDataHandler.h"
#include "game/progress/SoundManager.h"

namespace Quillory {
namespace {

// A 6 x 5 board with a red door on the left at (0, 2) and a target for every tool: a green bar to
// saw, a yellow pair with a frozen cell, a purple pair with a locked cell, an orange pair with a
// decaying cell, two red pieces for the magnet and a blue single that stays. No tapped block stands
// right behind another one: the sphere cast would find the one in front.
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
    level.blocks = {
        piece(1, PuzzleColor::Green, {{1, 4}, {2, 4}, {3, 4}}),
        piece(2, PuzzleColor::Yellow, {{1, 0}, {2, 0}}, {2, 0}, BlockState::Frozen),
        piece(3, PuzzleColor::Purple, {{4, 0}, {4, 1}}, {4, 0}, BlockState::Locked),
        piece(4, PuzzleColor::Orange, {{4, 4}, {5, 4}}, {5, 4}, BlockState::Decay),
        piece(5, PuzzleColor::Red, {{1, 2}, {2, 2}}),
        piece(6, PuzzleColor::Red, {{3, 1}}),
        piece(7, PuzzleColor::Blue, {{5, 0}}),
    };
    return level;
}

class ToolScreenshotsTest : public engine::testing::DesktopFixture {
  protected:
    void SetUp() override {
        DesktopFixture::SetUp();
        if (IsSkipped())
            return;
        InputManager::Reset();
        world.services().set<engine::Preferences>(std::make_unique<engine::MemoryPreferences>());
        PlayerDataHandler::SetStore(nullptr);
        PlayerDataHandler::ResetCaches();
        PlayerDataHandler::CreateFirstRunDataIfMissing();
        PlayerDataHandler::UpdateWatchedTutorial();
        world.createObject("Services")->addComponent<SoundManager>();
        play = PlayScene::build(world);
        play->testLevelData = ToolBoard();
        play->testLevelName = "Level_20";
        play->SetIngameView(&view);
        for (int i = 0; i < 20; ++i)
            frame();
    }
    void TearDown() override {
        PlayerDataHandler::ResetCaches();
        InputManager::Reset();
        DesktopFixture::TearDown();
    }

    static std::filesystem::path Folder() {
        const char* dir = std::getenv("QUILLORY_SCREENSHOT_DIR");
        return dir ? std::filesystem::path(dir) : std::filesystem::temp_directory_path();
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
    // A left click where a world point appears, pushed into SDL's queue like a player's.
    void Click(const glm::vec3& worldPoint) {
        const glm::vec3 s = engine::Camera::main(world)->worldToScreenPoint(worldPoint);
        const auto& screen = world.services().get<engine::Screen>();
        const int x = static_cast<int>(s.x / screen.pixelRatio);
        const int y = static_cast<int>((static_cast<float>(screen.height) - s.y) / screen.pixelRatio);
        SDL_Event e{};
        e.type = SDL_MOUSEMOTION;
        e.motion.x = x;
        e.motion.y = y;
        SDL_PushEvent(&e);
        frame();
        e = SDL_Event{};
        e.type = SDL_MOUSEBUTTONDOWN;
        e.button.button = SDL_BUTTON_LEFT;
        e.button.x = x;
        e.button.y = y;
        SDL_PushEvent(&e);
        frame();
        frame();
        e.type = SDL_MOUSEBUTTONUP;
        SDL_PushEvent(&e);
    }
    // Opens the tool's prompt, clicks, and runs frames until acted() holds (at most 5 s, about
    // actsAfter seconds after the click); the frame
    // `offset` frames from the acting one (-1: the last one before it) is written as name.png.
    // Then runs until the prompt closes and returns its report.
    bool Use(PowerUpType tool, const glm::vec3& at, const std::string& name, double actsAfter,
             std::function<bool()> acted, int offset = -1) {
        view.promptShown = true;
        view.promptType = tool;
        view.closes.clear();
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
            const std::filesystem::path file = Folder() / (name + ".png");
            EXPECT_TRUE(engine::writePng(offset < 0 ? previous : app->capture(), file)) << file;
            shot = true;
        }
        EXPECT_TRUE(shot) << name << " never acted";
        for (int i = 0; i < 300 && view.closes.empty(); ++i)
            frame();
        return view.closes == std::vector<bool>{true};
    }

    IngameManager* play = nullptr;
    testing::FakeIngameView view;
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
    ASSERT_EQ(play->IngameState(), IngameState::Ingame_Playing);
    ASSERT_EQ(Grid()->activePieces.size(), 7u);
    const std::string file = std::string("quillory-tool-") + c.name;
    if (c.tool == PowerUpType::Magnet) {
        // Tapped on the floor beside the door; the pull has begun once a red cup is off its block.
        std::vector<CupController*> red;
        for (CellCoord cell : {CellCoord{1, 2}, CellCoord{2, 2}, CellCoord{3, 1}})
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
        EXPECT_EQ(BlockAt({3, 1}), nullptr);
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
                                           ToolShot{"hammer", PowerUpType::Hammer, {2, 0}, 0.65, -1},
                                           ToolShot{"key", PowerUpType::Key, {4, 0}, 1.9, -1},
                                           ToolShot{"cooler", PowerUpType::Cooler, {5, 4}, 1.65, -1},
                                           ToolShot{"magnet", PowerUpType::Magnet, {0, 2}, 0.65, 8}),
                         ToolShotName);

}  // namespace
}  // namespace Quillory
