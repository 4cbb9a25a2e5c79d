// The tools applied as the player applies them: the play controller's tool prompt is shown, a tap
// on the board uses the prompt's tool, and the prompt closes using up the tool only when the tool
// reports it was used. The player has no control while a tool works.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "engine/render/Camera.h"
#include "game/board/BlockController.h"
#include "game/board/DoorController.h"
#include "game/play/PlayFixture.h"

namespace Quillory::testing {
namespace {

// A 5 x 4 board with a red door on the left at (0, 1): a red pair with a frozen, a locked or a
// decaying cell (or none) at (2, 2), and a blue single at (4, 3).
LevelData Board(BlockState state) {
    LevelData level;
    level.InitializeGrid(5, 4);
    level.gridData->FillAll();
    level.doors = {DoorData({0, 1}, PuzzleColor::Red)};
    BlockData red(1, PuzzleColor::Red);
    red.positions = {{2, 2}, {3, 2}};
    if (state != BlockState::None)
        red.SetCellState({2, 2}, state);
    BlockData blue(2, PuzzleColor::Blue);
    blue.positions = {{4, 3}};
    level.blocks = {red, blue};
    return level;
}

struct ToolUse {
    const char* name;
    PowerUpType tool;
    BlockState state;  // of the red pair's cell (2, 2)
    CellCoord tap;     // a block's cell, or the door's cell for the magnet
    bool used;
    double takes;  // seconds from the tap to the report
};

class ToolsInPlayTest : public PlayFixture, public ::testing::WithParamInterface<ToolUse> {
  protected:
    // Where a point of the board's floor (or a block standing there) appears on the screen.
    glm::vec2 ScreenOfFloor(CellCoord c) {
        const glm::vec3 s =
            engine::Camera::main(world.world())->worldToScreenPoint(Grid()->GridToWorldPosition(c));
        return {s.x, s.y};
    }
};

TEST_P(ToolsInPlayTest, TheTapUsesThePromptsToolAndThePromptClosesWithItsReport) {
    const ToolUse& c = GetParam();
    StartTestLevel(Board(c.state), "Level_20");
    world.seconds(0.2);
    ASSERT_FALSE(play->StopControl());
    view.promptShown = true;
    view.promptType = c.tool;
    Tap(ScreenOfFloor(c.tap));
    const double tappedAt = world->time().time;
    while (view.closes.empty() && world->time().time < tappedAt + 10.0) {
        EXPECT_TRUE(play->StopControl());
        world.frame();
    }
    ASSERT_EQ(view.closes, std::vector<bool>{c.used});
    EXPECT_NEAR(world->time().time - tappedAt, c.takes, 0.05);
    EXPECT_FALSE(play->StopControl());
    if (c.used && c.tool != PowerUpType::Saw && c.tool != PowerUpType::Magnet) {
        EXPECT_EQ(PieceAt({2, 2})->BlockViews().front()->BlockState(), BlockState::None);
    }
}

std::string ToolUseName(const ::testing::TestParamInfo<ToolUse>& info) {
    return info.param.name;
}

// The tap's release comes one frame after the press; the reports count from the release.
INSTANTIATE_TEST_SUITE_P(
    Tools, ToolsInPlayTest,
    ::testing::Values(ToolUse{"SawOnThePair", PowerUpType::Saw, BlockState::None, {3, 2}, true, 2.65},
                      ToolUse{"SawOnTheSingle", PowerUpType::Saw, BlockState::None, {4, 3}, false, 0.0},
                      ToolUse{"HammerOnIce", PowerUpType::Hammer, BlockState::Frozen, {2, 2}, true, 0.65},
                      ToolUse{"HammerOnALock", PowerUpType::Hammer, BlockState::Locked, {2, 2}, false, 0.0},
                      ToolUse{"KeyOnALock", PowerUpType::Key, BlockState::Locked, {2, 2}, true, 1.9},
                      ToolUse{"KeyOnIce", PowerUpType::Key, BlockState::Frozen, {2, 2}, false, 0.0},
                      ToolUse{"CoolerOnDecay", PowerUpType::Cooler, BlockState::Decay, {2, 2}, true, 1.65},
                      ToolUse{"CoolerOnNothing", PowerUpType::Cooler, BlockState::None, {2, 2}, false, 0.0},
                      // The red pair's 8 cups go 0.1 s apart from 0.65 s, the last one hops for 21
                      // frames, and the report comes one frame after the pair has left.
                      ToolUse{"MagnetAtTheRedDoor",
                              PowerUpType::Magnet,
                              BlockState::None,
                              {0, 1},
                              true,
                              0.65 + 0.7 + 21.0 / 60.0 + 1.0 / 60.0}),
    ToolUseName);

// The player gets control back from an exit or a tool only while the level is being played: one
// that ends during the revive offer or after the outcome leaves it off.
class ControlAfterPlayTest : public PlayFixture {
  protected:
    // A 5 x 4 board: a red pair standing on its red door at (0, 1), with a frozen cell at (1, 1)
    // when asked; a blue single at (4, 3) and a locked blue single at (4, 0).
    static LevelData DoorBoard(float clock, bool frozen, bool others = true) {
        LevelData level;
        level.InitializeGrid(5, 4);
        level.gridData->FillAll();
        level.totalLevelTime = clock;
        level.doors = {DoorData({0, 1}, PuzzleColor::Red)};
        BlockData red(1, PuzzleColor::Red);
        red.positions = {{0, 1}, {1, 1}};
        if (frozen)
            red.SetCellState({1, 1}, BlockState::Frozen);
        level.blocks = {red};
        if (others) {
            BlockData blue(2, PuzzleColor::Blue);
            blue.positions = {{4, 3}};
            BlockData locked(3, PuzzleColor::Blue);
            locked.positions = {{4, 0}};
            locked.SetCellState({4, 0}, BlockState::Locked);
            level.blocks.push_back(blue);
            level.blocks.push_back(locked);
        }
        return level;
    }
    glm::vec2 ScreenOfFloor(CellCoord c) {
        const glm::vec3 s =
            engine::Camera::main(world.world())->worldToScreenPoint(Grid()->GridToWorldPosition(c));
        return {s.x, s.y};
    }
    void UseTool(PowerUpType tool, CellCoord at) {
        view.promptShown = true;
        view.promptType = tool;
        Tap(ScreenOfFloor(at));
    }
};

TEST_F(ControlAfterPlayTest, WhatEndsAfterPlayHasStoppedLeavesControlOff) {
    struct Case {
        const char* name;
        float clock;
        bool frozen;
        std::function<void()> act;  // at 0.5 s into play
        IngameState state;
    };
    const Case cases[] = {
        // The pair's 8 cups take about 1.1 s; the clock runs out while they fly.
        {"an exit ending during the revive offer", 1.0f, false,
         [&] {
             Grid()->CheckDoorInteraction(PieceAt({0, 1}), nullptr);
         },
         IngameState::Ingame_Revive},
        {"a waiting exit ending during the revive offer", 1.0f, true,
         [&] {
             Grid()->CheckDoorInteraction(PieceAt({0, 1}), nullptr);
         },
         IngameState::Ingame_Revive},
        {"an exit ending after a lost attempt", 180.0f, false,
         [&] {
             Grid()->CheckDoorInteraction(PieceAt({0, 1}), nullptr);
             play->GameOver();
         },
         IngameState::Ingame_GameOver},
        // The key acts 1.9 s after its tap, once the clock has run out.
        {"a tool ending during the revive offer", 1.0f, false,
         [&] {
             UseTool(PowerUpType::Key, {4, 0});
         },
         IngameState::Ingame_Revive},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        states.clear();
        StartTestLevel(DoorBoard(c.clock, c.frozen), "Level_20");
        world.seconds(0.15 + 0.5);
        ASSERT_EQ(play->IngameState(), IngameState::Ingame_Playing);
        c.act();
        world.seconds(3.0);
        ASSERT_EQ(play->IngameState(), c.state);
        EXPECT_TRUE(play->StopControl());
        // The blue single cannot be dragged, and no piece can be taken out without paying.
        PieceController* blue = PieceAt({4, 3});
        Drag({{4, 3}, {3, 3}});
        EXPECT_EQ(PieceAt({4, 3}), blue);
        EXPECT_EQ(play->SelectedPiece(), nullptr);
    }
}

// The hammer frees the last piece waiting at its door: the level is decided and control stays off
// although the hammer reports afterwards.
TEST_F(ControlAfterPlayTest, AHammerThatFreesTheLastPieceLeavesControlOff) {
    StartTestLevel(DoorBoard(180.0f, true, false), "Level_20");
    world.seconds(0.2);
    Grid()->CheckDoorInteraction(PieceAt({0, 1}), nullptr);
    world.seconds(1.5);  // the unfrozen cups have left; the pair waits with the frozen ones
    ASSERT_FALSE(play->StopControl());
    UseTool(PowerUpType::Hammer, {1, 1});
    world.seconds(4.0);
    ASSERT_EQ(view.closes, std::vector<bool>{true});
    EXPECT_EQ(play->IngameState(), IngameState::Ingame_CompleteLevel);
    EXPECT_TRUE(play->StopControl());
}

}  // namespace
}  // namespace Quillory::testing
