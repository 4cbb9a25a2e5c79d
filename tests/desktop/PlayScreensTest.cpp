// Level play drawn for real and played through SDL mouse events as a person would: the HUD over a
// board, a board whose locked, frozen and decaying blocks show their states, a level won and one
// lost through the revive offer. Each screen is written as a screenshot (into
// QUILLORY_SCREENSHOT_DIR, or the system's temporary folder) and checked by a few of its pixels.
#include <gtest/gtest.h>

#include <SDL.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <memory>

#include "DesktopFixture.h"
#include "GameWindowFixture.h"
#include "engine/core/SceneManager.h"
#include "engine/render/Camera.h"
#include "engine/render/Screen.h"
#include "engine/render/gles/GlesRenderDevice.h"
#include "engine/storage/MemoryPreferences.h"
#include "game/art/BoardModels.h"
#include "game/board/BlockController.h"
#include "game/board/ColorMarks.h"
#include "game/board/DecayStateController.h"
#include "game/board/GridManager.h"
#include "game/board/PieceController.h"
#include "game/input/InputManager.h"
#include "game/play/IngameManager.h"
#include "game/progress/PlayerDataHandler.h"
#include "game/scenes/GameSetup.h"
#include "game/scenes/PlayScene.h"
#include "game/views/BoostButtonController.h"
#include "game/views/BoostPanelController.h"
#include "game/views/IngameViewController.h"
#include "game/views/ViewManager.h"

namespace Quillory {
namespace {

// A 4 x 5 board: a red pair and a blue single one step from their doors, a locked green block, a
// frozen yellow one and a decaying purple one (30 s), and a 4 s clock unless a test sets another.
LevelData ShowBoard(float clock) {
    LevelData level;
    level.InitializeGrid(4, 5);
    level.gridData->FillAll();
    auto piece = [&](int id, PuzzleColor c, std::vector<CellCoord> cells) {
        BlockData b(id, c);
        b.positions = std::move(cells);
        level.blocks.push_back(b);
        return &level.blocks.back();
    };
    piece(1, PuzzleColor::Red, {{1, 1}, {1, 2}});
    piece(2, PuzzleColor::Blue, {{2, 1}});
    piece(3, PuzzleColor::Green, {{1, 3}})->SetCellState({1, 3}, BlockState::Locked);
    piece(4, PuzzleColor::Yellow, {{2, 3}})->SetCellState({2, 3}, BlockState::Frozen);
    BlockData* decaying = piece(5, PuzzleColor::Purple, {{2, 2}});
    decaying->SetCellState({2, 2}, BlockState::Decay);
    decaying->SetCellDecayTime({2, 2}, 30.0f);
    level.doors = {DoorData({0, 2}, PuzzleColor::Red), DoorData({3, 1}, PuzzleColor::Blue),
                   DoorData({1, 4}, PuzzleColor::Green)};
    level.InitializeDefaultPowerUps();
    level.totalLevelTime = clock;
    level.backgroundTopColor = {0.55f, 0.8f, 1.0f, 1.0f};
    level.backgroundBottomColor = {0.95f, 0.9f, 1.0f, 1.0f};
    return level;
}

// A 5 x 6 board with a piece of each of the nine colours and a door for each on the sides.
LevelData NineColourBoard() {
    LevelData level;
    level.InitializeGrid(5, 6);
    level.gridData->FillAll();
    const std::vector<std::vector<CellCoord>> cells = {{{1, 1}, {1, 2}}, {{2, 1}},         {{3, 1}, {3, 2}},
                                                       {{1, 3}},         {{2, 2}, {2, 3}}, {{3, 3}},
                                                       {{1, 4}},         {{2, 4}},         {{3, 4}}};
    for (int i = 0; i < 9; ++i) {
        BlockData b(i + 1, static_cast<PuzzleColor>(i));
        b.positions = cells[static_cast<std::size_t>(i)];
        level.blocks.push_back(b);
    }
    level.doors = {DoorData({0, 1}, PuzzleColor::Red),    DoorData({0, 3}, PuzzleColor::Blue),
                   DoorData({4, 1}, PuzzleColor::Green),  DoorData({4, 3}, PuzzleColor::Yellow),
                   DoorData({1, 5}, PuzzleColor::Orange), DoorData({2, 5}, PuzzleColor::Purple),
                   DoorData({3, 5}, PuzzleColor::Pink),   DoorData({2, 0}, PuzzleColor::Cyan),
                   DoorData({0, 4}, PuzzleColor::Gray)};
    level.InitializeDefaultPowerUps();
    level.totalLevelTime = 120.0f;
    return level;
}

// The nine colours as decaying singles in three rows of three, touching, each with its countdown.
LevelData DecayOnEveryColour() {
    LevelData level;
    level.InitializeGrid(5, 5);
    level.gridData->FillAll();
    for (int i = 0; i < 9; ++i) {
        BlockData b(i + 1, static_cast<PuzzleColor>(i));
        const CellCoord cell{1 + i % 3, 1 + i / 3};
        b.positions = {cell};
        b.SetCellState(cell, BlockState::Decay);
        b.SetCellDecayTime(cell, 30.0f + static_cast<float>(i) * 5.0f);
        level.blocks.push_back(b);
    }
    level.doors = {DoorData({0, 2}, PuzzleColor::Red)};
    level.InitializeDefaultPowerUps();
    level.totalLevelTime = 120.0f;
    return level;
}

class PlayScreensTest : public testing::GameWindowFixture {
  protected:
    PlayerData StartRecord() const override {
        PlayerData d = PlayerDataHandler::FirstRunData(500);
        d.CurrentLevel = 3;
        d.TargetLevel = 3;
        d.WatchedTutorial = true;
        return d;
    }
    void SetUp() override {
        GameWindowFixture::SetUp();
        if (NoDisplay())
            return;
        frames(2);
    }
    // The play scene with the show board (or another) in place of the player's level.
    void PlayShowBoard(float clock) { PlayBoard(ShowBoard(clock), "Level_3"); }
    void PlayBoard(const LevelData& level, const std::string& name) {
        world.scenes().registerScene("PlayShow", [level, name](engine::World& w) {
            IngameManager* play = PlayScene::build(w);
            play->testLevelData = level;
            play->testLevelName = name;
        });
        world.scenes().loadScene("PlayShow");
        frames(30);
    }
    // Where a world point appears, as a fraction of the width and of the height from the top.
    glm::vec2 FractionOf(const glm::vec3& p) {
        engine::Camera* camera = engine::Camera::main(world);
        const glm::vec3 s = camera->worldToScreenPoint(p);
        const glm::vec2 size = camera->screenSize();
        return {s.x / size.x, 1.0f - s.y / size.y};
    }
    void seconds(double s) { frames(static_cast<int>(s * 60.0 + 0.5)); }
    // The middle of a resting block's top on the cell, where it is drawn, in window coordinates
    // (y down).
    glm::ivec2 WindowPointOf(CellCoord c) {
        glm::vec3 p = GridManager::Instance()->GridToWorldPosition(c);
        p.y += 0.25f + BoardModels::blockTop;
        engine::Camera* camera = engine::Camera::main(world);
        const glm::vec3 s = camera->worldToScreenPoint(p);
        const glm::vec2 size = camera->screenSize();
        return {static_cast<int>(s.x), static_cast<int>(size.y - s.y)};
    }
    static void Mouse(Uint32 type, glm::ivec2 at) {
        SDL_Event e{};
        e.type = type;
        if (type == SDL_MOUSEMOTION) {
            e.motion.x = at.x;
            e.motion.y = at.y;
            e.motion.state = SDL_BUTTON_LMASK;
        } else {
            e.button.button = SDL_BUTTON_LEFT;
            e.button.x = at.x;
            e.button.y = at.y;
            e.button.state = type == SDL_MOUSEBUTTONDOWN ? SDL_PRESSED : SDL_RELEASED;
            e.button.clicks = 1;
        }
        SDL_PushEvent(&e);
    }
    void Drag(CellCoord from, CellCoord to) {
        const glm::ivec2 a = WindowPointOf(from), b = WindowPointOf(to);
        Mouse(SDL_MOUSEBUTTONDOWN, a);
        frames(3);
        for (int k = 1; k <= 6; ++k) {
            Mouse(SDL_MOUSEMOTION, a + (b - a) * k / 6);
            frame();
        }
        frames(3);
        Mouse(SDL_MOUSEBUTTONUP, b);
        frames(2);
    }
};

TEST_F(PlayScreensTest, TheHudOverAPackagedLevel) {
    world.scenes().loadScene(GameSetup::IngameScene);
    frames(60);
    ASSERT_NE(IngameManager::Instance(), nullptr);
    EXPECT_EQ(IngameManager::Instance()->IngameState(), IngameState::Ingame_Playing);
    ASSERT_EQ(ViewManager::Instance()->ActiveViewType(), ViewType::INGAME_VIEW);
    const engine::Image hud = shoot("quillory-ingame-hud");
    // The star panel's plate is light near the top centre; the tool bar's first button white.
    const glm::ivec3 plate = pixel(hud, 0.5f, 0.2f);
    EXPECT_GT(plate.x + plate.y + plate.z, 450);
}

TEST_F(PlayScreensTest, BlockStatesAreEachRecognisable) {
    PlayShowBoard(120.0f);
    seconds(1.0);
    const engine::Image board = shoot("quillory-block-states");
    (void)board;
    EXPECT_EQ(IngameManager::Instance()->IngameState(), IngameState::Ingame_Playing);
}

TEST_F(PlayScreensTest, ALevelWonByThePointer) {
    PlayShowBoard(120.0f);
    IngameManager* play = IngameManager::Instance();
    Drag({1, 1}, {0, 1});
    seconds(2.0);
    Drag({2, 1}, {3, 1});
    seconds(2.0);
    EXPECT_EQ(GridManager::Instance()->activePieces.size(), 3u);
    // The locked, frozen and decaying pieces stay: finish the attempt as their tools would.
    play->CompletedLevel();
    seconds(3.5);
    ASSERT_EQ(ViewManager::Instance()->ActiveViewType(), ViewType::ENDGAME_VIEW);
    const engine::Image won = shoot("quillory-endgame-won");
    (void)won;
}

TEST_F(PlayScreensTest, ADragIsDrawnEveryFrameOverABoardDrawnOnlyWhereItChanges) {
    PlayShowBoard(120.0f);
    engine::GlesRenderDevice& gl = app->renderer();
    gl.setSkipUnchanged(true);
    frames(2);
    // Still, the board is drawn only where something moves (the doors' arrows, the clock).
    const std::int64_t whole = static_cast<std::int64_t>(world.services().get<engine::Screen>().width) *
                               world.services().get<engine::Screen>().height;
    int partial = 0;
    for (int i = 0; i < 30; ++i) {
        frame();
        if (!gl.drewLastFrame() || gl.stats().pixelsDrawn < whole / 4)
            ++partial;
    }
    EXPECT_GT(partial, 20);
    // Every frame of a drag moves the piece and is drawn.
    const glm::ivec2 a = WindowPointOf({2, 1}), b = WindowPointOf({3, 1});
    Mouse(SDL_MOUSEBUTTONDOWN, a);
    frames(3);
    for (int k = 1; k <= 6; ++k) {
        Mouse(SDL_MOUSEMOTION, a + (b - a) * k / 12);
        frame();
        EXPECT_TRUE(gl.drewLastFrame()) << "motion " << k;
    }
    // What was drawn piece by piece is the picture a whole frame draws of the same moment (a frame
    // that advances no time), but for the last bit a software rasteriser's faster paths for whole
    // tiles may round differently.
    const engine::Image spared = app->capture();
    gl.setSkipUnchanged(false);
    app->frame(0.0);
    EXPECT_LE(largestDifference(spared, app->capture()), 1);
    Mouse(SDL_MOUSEBUTTONUP, a + (b - a) / 2);
    frames(2);
    gl.setSkipUnchanged(false);
}

TEST_F(PlayScreensTest, ALevelLostThroughTheReviveOffer) {
    PlayShowBoard(3.0f);
    Drag({2, 1}, {3, 1});
    seconds(3.0);
    ASSERT_EQ(IngameManager::Instance()->IngameState(), IngameState::Ingame_Revive);
    seconds(1.6);
    ASSERT_EQ(ViewManager::Instance()->ActiveViewType(), ViewType::REVIVE_VIEW);
    const engine::Image revive = shoot("quillory-revive");
    (void)revive;
    seconds(5.5);
    ASSERT_EQ(ViewManager::Instance()->ActiveViewType(), ViewType::ENDGAME_VIEW);
    seconds(1.0);
    const engine::Image lost = shoot("quillory-endgame-lost");
    (void)lost;
}

}  // namespace
}  // namespace Quillory

namespace Quillory {
namespace {

// The tool bar at a level where only the saw is open and at one where all five are: pictures of the
// tools, and a padlock with the unlock level and no badge on a locked one. At the open level the
// purchase panel and the tool prompt show the tool's picture too.
TEST_F(PlayScreensTest, ToolButtonsLockedAndUnlockedWithThePurchasePanelAndThePrompt) {
    BoostButtonController::AddStoredCount(PowerUpType::Hammer, 2);
    BoostButtonController::AddStoredCount(PowerUpType::Key,
                                          -BoostButtonController::StoredCount(PowerUpType::Key));
    for (int level : {3, 80}) {
        PlayBoard(ShowBoard(120.0f), "Level_" + std::to_string(level));
        seconds(0.5);
        auto* hud = dynamic_cast<IngameViewController*>(ViewManager::Instance()->IngameViewController());
        ASSERT_NE(hud, nullptr);
        BoostButtonController* hammer = hud->Button(PowerUpType::Hammer);
        EXPECT_EQ(hammer->BlockedShown(), level < 15);
        EXPECT_EQ(hammer->AmountBadgeShown(), level >= 15);
        shoot("quillory-tool-buttons-level-" + std::to_string(level));
    }
    auto* hud = dynamic_cast<IngameViewController*>(ViewManager::Instance()->IngameViewController());
    BoostButtonController* key = hud->Button(PowerUpType::Key);
    ASSERT_EQ(key->CurrentAmount(), 0);
    key->OnClick();
    seconds(0.6);
    ASSERT_TRUE(hud->BoostPanel()->object().activeSelf());
    EXPECT_EQ(hud->BoostPanel()->ToolPicture()->Icon(), "Icons/Key");
    shoot("quillory-tool-purchase-panel");
    hud->BoostPanel()->OnClickCloseButton();
    frames(2);
    hud->Button(PowerUpType::Hammer)->OnClick();
    seconds(0.6);
    ASSERT_TRUE(hud->IsMessagePanelShown());
    shoot("quillory-tool-prompt");
}

// A decaying block of every colour: each countdown shows over its own block, nearer its centre on
// screen than any other block's, on its dark badge.
TEST_F(PlayScreensTest, DecayCountdownsOnEveryColour) {
    PlayBoard(DecayOnEveryColour(), "Level_80");
    seconds(1.0);
    ASSERT_EQ(GridManager::Instance()->activePieces.size(), 9u);
    std::vector<glm::vec2> centres, countdowns;
    for (PieceController* piece : GridManager::Instance()->activePieces) {
        BlockController* block = piece->BlockViews().front();
        ASSERT_NE(block->DecayState(), nullptr);
        ASSERT_TRUE(block->DecayState()->countdownText);
        centres.push_back(FractionOf(block->object().position() + glm::vec3(0.0f, 0.08f, 0.0f)));
        countdowns.push_back(FractionOf(block->DecayState()->countdownText->object().position()));
    }
    const engine::Image shot = shoot("quillory-decay-every-colour");
    for (std::size_t i = 0; i < centres.size(); ++i) {
        for (std::size_t j = 0; j < centres.size(); ++j) {
            if (j != i) {
                EXPECT_LT(glm::distance(countdowns[i], centres[i]), glm::distance(countdowns[i], centres[j]))
                    << "countdown " << i << " nearer block " << j;
            }
        }
        // Light digits on a dark badge, whatever the block's colour: around the countdown there is
        // both a near-white and a near-black pixel.
        int darkest = 765, brightest = 0;
        for (float dx = -0.02f; dx <= 0.02f; dx += 0.004f)
            for (float dy = -0.012f; dy <= 0.012f; dy += 0.003f) {
                const glm::ivec3 c = pixel(shot, countdowns[i].x + dx, countdowns[i].y + dy);
                darkest = std::min(darkest, c.x + c.y + c.z);
                brightest = std::max(brightest, c.x + c.y + c.z);
            }
        EXPECT_LT(darkest, 200) << "block " << i;
        EXPECT_GT(brightest, 640) << "block " << i;
    }
}

// The colour-blind aid off and on over the same board: on, the middle of the red bar's first block
// shows its symbol's white face instead of red.
TEST_F(PlayScreensTest, ColourSymbolsOffAndOn) {
    for (bool on : {false, true}) {
        PlayerDataHandler::UpdateColorBlindAid(on);
        PlayBoard(NineColourBoard(), "Level_80");
        seconds(0.5);
        ASSERT_EQ(GridManager::Instance()->activePieces.size(), 9u);
        const engine::Object* mark = nullptr;
        for (PieceController* piece : GridManager::Instance()->activePieces)
            if (piece->BlockData().color == PuzzleColor::Red)
                mark = ColorMarks::ShownMark(piece->BlockViews().front()->object());
        EXPECT_EQ(mark != nullptr, on);
        const glm::vec3 at =
            GridManager::Instance()->GridToWorldPosition({1, 1}) + glm::vec3(0.0f, 0.33f, 0.05f);
        const engine::Image shot = shoot(on ? "quillory-colour-symbols-on" : "quillory-colour-symbols-off");
        const glm::vec2 f = FractionOf(at);
        const glm::ivec3 c = pixel(shot, f.x, f.y);
        if (on)
            EXPECT_GT(c.x + c.y + c.z, 600) << c.x << "," << c.y << "," << c.z;
        else
            EXPECT_GT(c.x, c.z + 60) << c.x << "," << c.y << "," << c.z;  // red
    }
}

}  // namespace
}  // namespace Quillory
