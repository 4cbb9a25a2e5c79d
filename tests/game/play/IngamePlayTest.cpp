// The play controller's rules on the real play scene: level choice, stars, revive price, the
// tutorial gate, the tool prompt and what the pointer may do.
#include <gtest/gtest.h>

#include <cmath>

#include "PlayFixture.h"
#include "engine/core/SceneManager.h"
#include "engine/input/UiRaycaster.h"
#include "game/scenes/LoadingManager.h"
#include "game/support/RecordedCloudSaves.h"
#include "game/views/LevelNoticeController.h"

namespace Quillory::testing {
namespace {

using View = IngameManager::ViewRequest;

class IngamePlayTest : public PlayFixture {};

TEST_F(IngamePlayTest, StarsFollowTheTimeLeftAndTheLastRatingStays) {
    struct Case {
        double secondsLeft;
        int stars;
    };
    // 180 s with the default percentages: three stars from 162 s left, two from 108, one from 54.
    for (const Case& c : {Case{170, 3}, Case{110, 2}, Case{60, 1}, Case{30, 1}}) {
        SCOPED_TRACE(c.secondsLeft);
        // A finished level keeps its better rating, so without a fresh record the three stars of
        // the first case would hide the lower ratings after it.
        PlayerDataHandler::SaveData(PlayerDataHandler::FirstRunData());
        StartLevel(3);
        // Runs the start of the level apart from the measured time; the 0.05 tolerance below takes
        // up what the clock has already used.
        world.seconds(0.15);
        world.seconds(180.0 - c.secondsLeft);
        EXPECT_NEAR(play->TimeLeft(), c.secondsLeft, 0.05);
        EXPECT_EQ(play->CurrentStar(), c.stars);
        play->CompletedLevel();
        EXPECT_EQ(PlayerDataHandler::GetStar(3), c.stars);
        world.seconds(0.1);
    }
}

// Sixteenths of a second add up exactly, so the clock lands on the thresholds and on 0.
class ExactClockTest : public PlayFixture {
  protected:
    ExactClockTest() : PlayFixture(1.0 / 16.0) {}
};

TEST_F(ExactClockTest, ATimeLeftExactlyOnAThresholdKeepsItsStars) {
    StartLevel(3);  // 180 s: three stars from 162 s left, two from 108, one from 54
    world.seconds(0.15);
    struct Case {
        float at;
        int stars, after;  // on the threshold, and one frame later
    };
    for (const Case& c : {Case{162.0f, 3, 2}, Case{108.0f, 2, 1}, Case{54.0f, 1, 1}}) {
        SCOPED_TRACE(c.at);
        // 180 s are 2880 frames of 1/16 s, so 4000 leaves room to reach each threshold and still
        // ends the loop if the clock stands still.
        for (int i = 0; i < 4000 && play->TimeLeft() > c.at; ++i)
            world.frame();
        ASSERT_EQ(play->TimeLeft(), c.at);
        EXPECT_EQ(play->CurrentStar(), c.stars);
        // One step takes 162 to 161.9375, just under the threshold, so two stars remain; under 54
        // the rating stays at one.
        world.frame();
        EXPECT_EQ(play->CurrentStar(), c.after);
    }
}

TEST_F(ExactClockTest, TheClockEndsOnTheFrameItReachesZero) {
    StartLevel(5);  // a 10 s clock
    // Half a second more than the clock needs, which also shows that no third state follows at
    // once.
    world.seconds(0.15 + 10.5);
    ASSERT_EQ(states.size(), 2u);
    ASSERT_EQ(states[1], IngameState::Ingame_Revive);
    // 160 frames of 1/16 s after the one it started on.
    EXPECT_DOUBLE_EQ(stateTimes[1] - stateTimes[0], 10.0);
}

TEST_F(IngamePlayTest, ACompletedEarlierLevelKeepsTheCurrentLevelAndTheBetterStars) {
    PlayerDataHandler::UpdateCurrentLevel(9);
    PlayerDataHandler::UpdateStar(3, 3);
    const std::vector<std::string>& saves = testing::RecordCloudSaves(world.world());
    StartLevel(3);
    world.seconds(0.15 + 75.0);  // two stars left
    play->CompletedLevel();
    EXPECT_EQ(PlayerDataHandler::GetStar(3), 3);
    EXPECT_EQ(PlayerDataHandler::GetTargetLevel(), 4);
    EXPECT_EQ(PlayerDataHandler::GetCurrentLevel(), 9);
    EXPECT_TRUE(saves.empty());
}

TEST_F(IngamePlayTest, ReviveCostIsTwiceTheMeanToolCostRoundedUp) {
    StartLevel(3);
    EXPECT_EQ(play->GetReviveCoinCost(), 106);  // ceil(2 x 265 / 5)
    struct Case {
        std::vector<std::int32_t> costs;
        std::int32_t price;
    };
    // Ten and -20 would average to -5, yet the price is 10: a negative cost does not make the
    // price negative. An empty list gives 0, and {15, 25} gives 2 x 40 / 2 = 40.
    for (const Case& c : {Case{{10, -20}, 10}, Case{{}, 0}, Case{{15, 25}, 40}, Case{{1, 1, 1}, 2}}) {
        LevelData level;
        level.InitializeGrid(3, 3);
        for (std::size_t i = 0; i < c.costs.size(); ++i)
            level.powerUps.emplace_back(static_cast<PowerUpType>(i), c.costs[i], 1);
        play->SetLevelData(level);
        EXPECT_EQ(play->GetReviveCoinCost(), c.price);
    }
}

TEST_F(IngamePlayTest, ATestRecordPlaysUnderItsNameAndSavesNothing) {
    // The number is the run of digits after the underscore: text after it is ignored, the part
    // before it does not matter, and no digits give 0.
    for (const auto& [name, number] : std::vector<std::pair<std::string, int>>{
             {"Level_12", 12}, {"Level_7_easy", 7}, {"Level", 0}, {"Level_x", 0}, {"Level_", 0}, {"_3", 3}})
        EXPECT_EQ(IngameManager::LevelNumberFromName(name), number) << name;

    LevelData level;
    level.InitializeGrid(3, 3);
    level.gridData->FillAll();
    level.blocks = {BlockData(1, PuzzleColor::Red)};
    level.blocks[0].positions = {{1, 1}};
    StartTestLevel(level, "Level_12");
    world.seconds(0.2);
    EXPECT_EQ(play->CurrentLevel(), 12);
    EXPECT_EQ(Grid()->activePieces.size(), 1u);
    play->CompletedLevel();
    // Level 12 was completed, but the record still shows its starting values: no stars and target
    // level 1.
    EXPECT_EQ(PlayerDataHandler::GetStar(12), 0);
    EXPECT_EQ(PlayerDataHandler::GetTargetLevel(), 1);
}

TEST_F(IngamePlayTest, AMissingOrUnreadableRecordGoesBackWithTheProgressKept) {
    // 9 is the level after the fixture's last, where a finished record stands.
    for (int n : {9, 6}) {
        SCOPED_TRACE(n);
        unavailable.clear();
        PlayerDataHandler::UpdateCurrentLevel(5);
        StartLevel(n);
        world.seconds(0.5);
        ASSERT_EQ(unavailable.size(), 1u);
        EXPECT_EQ(unavailable[0], "Level " + std::to_string(n) + " could not be loaded.");
        EXPECT_EQ(play->LevelErrorMessage(), unavailable[0]);
        EXPECT_EQ(play->IngameState(), IngameState::Ingame_GameOver);
        EXPECT_TRUE(play->StopControl());
        EXPECT_EQ(PlayerDataHandler::GetTargetLevel(), n);
        EXPECT_EQ(PlayerDataHandler::GetCurrentLevel(), 5);
        EXPECT_EQ(Grid()->activePieces.size(), 0u);
    }
}

TEST_F(IngamePlayTest, TheFirstPlayWaitsForTheTutorial) {
    // Passing false leaves the tutorial unseen, so the level starts with control held back even
    // though its state is already playing.
    StartLevel(3, false);
    world.seconds(1.0);
    EXPECT_EQ(play->IngameState(), IngameState::Ingame_Playing);
    EXPECT_TRUE(play->StopControl());
    EXPECT_EQ(view.timeFeeds, 1);  // the whole time, once, and the clock does not run
    EXPECT_FLOAT_EQ(view.lastTime, 180.0f);
    Drag({{2, 1}, {3, 1}});
    EXPECT_EQ(PieceAt({2, 1}), Grid()->activePieces[1]);  // nothing moved

    // Closing the tutorial is what releases control, and the clock starts on the next frame: one
    // step of 1/60 s off 180.
    play->OnTutorialClosed();
    EXPECT_FALSE(play->StopControl());
    world.frame();
    EXPECT_FLOAT_EQ(view.lastTime, 180.0f - 1.0f / 60.0f);
}

TEST_F(IngamePlayTest, WithTheToolPromptShownAPressPicksNothingAndTheReleaseUsesTheTool) {
    StartLevel(3);
    world.seconds(0.2);
    view.promptShown = true;
    view.promptType = PowerUpType::Hammer;
    // The prompt is up before the press, so the press may not pick the piece under it; the tool
    // acts on the release.
    pointer->press(ScreenOf({2, 1}));
    world.frames(2);
    EXPECT_EQ(play->SelectedPiece(), nullptr);
    pointer->release();
    world.frame();
    // The hammer finds nothing to do: the prompt closes without using one and control returns.
    EXPECT_EQ(view.closes, std::vector<bool>{false});
    EXPECT_FALSE(view.promptShown);
    EXPECT_FALSE(play->StopControl());

    Tap(ScreenOf({2, 1}));  // no prompt, no piece held: a plain tap does nothing
    EXPECT_EQ(view.closes.size(), 1u);
}

// UI over the whole screen, switched on and off by the test.
class SwitchedUi : public engine::UiRaycaster {
  public:
    explicit SwitchedUi(engine::Object* element) : element_(element) {}
    // Ignores the point, so while the switch is on it covers any place the piece can be dropped.
    std::vector<engine::Object*> raycastAll(glm::vec2) override {
        return on ? std::vector<engine::Object*>{element_} : std::vector<engine::Object*>{};
    }
    bool on = false;

  private:
    engine::Object* element_;
};

TEST_F(IngamePlayTest, ADropReleasedOverUiStillRunsTheDoorTest) {
    StartLevel(3);
    world.seconds(0.2);
    auto ui = std::make_unique<SwitchedUi>(world->createObject("Button"));
    // The services take ownership below, so the raw pointer is kept to flip the switch and is
    // valid only while they hold the UI.
    SwitchedUi* overUi = ui.get();
    world->services().set<engine::UiRaycaster>(std::move(ui));
    PieceController* blue = PieceAt({2, 1});
    pointer->press(ScreenOf({2, 1}));
    world.frames(2);
    ASSERT_EQ(play->SelectedPiece(), blue);
    // Quarter-cell steps, one a frame, let the held piece follow the pointer to the next cell.
    for (int k = 1; k <= 4; ++k) {
        pointer->moveTo(ScreenOf({2, 1}) +
                        (ScreenOf({3, 1}) - ScreenOf({2, 1})) * (static_cast<float>(k) / 4.0f));
        world.frame();
    }
    ASSERT_EQ(blue->CurrentGridPositions().front(), (CellCoord{3, 1}));
    // Switched on only once the piece is in (3, 1), so the press and the drag ran free of UI and
    // the release alone is tested.
    overUi->on = true;
    pointer->release();
    world.frame();
    EXPECT_EQ(play->SelectedPiece(), nullptr);
    EXPECT_EQ(Played(SoundManager::Instance()->PlacedPiece()), 1);
    EXPECT_TRUE(play->StopControl());  // its exit holds the player's control
    world.seconds(3.0);
    EXPECT_TRUE(blue->isDisable);
    EXPECT_EQ(PieceAt({3, 1}), nullptr);
    EXPECT_EQ(Grid()->activePieces.size(), 1u);
}

TEST_F(IngamePlayTest, PressesOnNothingOrOnALockedPieceDoNothing) {
    LevelData level;
    level.InitializeGrid(4, 3);
    level.gridData->FillAll();
    level.gridData->SetEnabled({3, 2}, false);
    BlockData locked(1, PuzzleColor::Red);
    locked.positions = {{1, 1}};
    locked.SetCellState({1, 1}, BlockState::Locked);
    level.blocks = {locked};
    StartTestLevel(level, "Level_1");
    world.seconds(0.2);
    // In turn a locked piece, an enabled cell without a piece and a disabled cell.
    for (CellCoord c : {CellCoord{1, 1}, CellCoord{2, 1}, CellCoord{3, 2}}) {
        Tap(ScreenOf(c));
        EXPECT_EQ(play->SelectedPiece(), nullptr);
    }
    Tap({2.0f, 2.0f});  // off the board
    EXPECT_EQ(Played(SoundManager::Instance()->SelectPiece()), 0);
    EXPECT_EQ(PieceAt({1, 1}), Grid()->activePieces.front());
}

TEST_F(IngamePlayTest, LosingControlDropsAHeldPieceWhereItIs) {
    StartLevel(3);
    world.seconds(0.2);
    PieceController* blue = PieceAt({2, 1});
    pointer->press(ScreenOf({2, 1}));
    world.frames(2);
    ASSERT_EQ(play->SelectedPiece(), blue);
    // Control goes while the pointer is still down; the next frame lets go of the piece, without
    // the sound of a placement.
    play->StopControl(true);
    world.frame();
    EXPECT_EQ(play->SelectedPiece(), nullptr);
    EXPECT_EQ(PieceAt({2, 1}), blue);
    EXPECT_EQ(Played(SoundManager::Instance()->PlacedPiece()), 0);
    pointer->release();
    world.frame();
}

TEST_F(IngamePlayTest, MusicIsDrawnPerAttemptAndFollowsTheOutcome) {
    StartLevel(5);
    world.seconds(0.2);
    // The clip is drawn from two, so the test accepts either.
    const engine::AudioClip clip = audio->musicClip();
    EXPECT_TRUE(clip == engine::AudioClip{"Audio/musicCalm"} ||
                clip == engine::AudioClip{"Audio/musicPlayful"});
    EXPECT_TRUE(audio->musicPlaying());
    // Level 5 has a 10 s clock; the extra 0.6 s lets the revive offer come up and pause the music.
    world.seconds(10.0 + 0.6);
    EXPECT_EQ(play->IngameState(), IngameState::Ingame_Revive);
    EXPECT_FALSE(audio->musicPlaying());  // paused for the offer
    play->GameOver();
    world.seconds(0.3);
    EXPECT_EQ(ShownViews().back(), View::ENDGAME_VIEW);
}

}  // namespace
}  // namespace Quillory::testing

namespace Quillory::testing {
namespace {

class LevelNoticeTest : public PlayFixture {};

TEST_F(LevelNoticeTest, AnUnplayableLevelShowsItsMessageAndGoesBackToTheMap) {
    world->scenes().registerScene("Loading", [](engine::World&) {});
    PlayerDataHandler::UpdateCurrentLevel(7);
    PlayerDataHandler::UpdateTargetLevel(9);
    play = PlayScene::build(world.world());  // with the scene's own ways back, not the test's
    world.frame();
    auto* notice = play->object().getComponent<LevelNoticeController>();
    ASSERT_NE(notice, nullptr);
    ASSERT_NE(notice->MessageText(), nullptr);
    EXPECT_EQ(notice->MessageText()->text, "Level 9 could not be loaded.");
    world.seconds(LevelNoticeController::ShowTime - 0.1);
    EXPECT_NE(world->scenes().activeScene(), "Loading");
    world.seconds(0.2);
    EXPECT_EQ(world->scenes().activeScene(), "Loading");
    EXPECT_EQ(LoadingManager::targetScene, "Level");
    EXPECT_EQ(PlayerDataHandler::GetCurrentLevel(), 7);
    EXPECT_EQ(PlayerDataHandler::GetTargetLevel(), 9);
}

}  // namespace
}  // namespace Quillory::testing

namespace Quillory::testing {
namespace {

// A held piece follows the finger: every cell of pointer travel over the drawn board moves it one
// cell, in any direction and over the longest board, and a small wobble moves it not at all.
struct DragFeelCase {
    CellCoord start;
    CellCoord direction;
    float cells;  // pointer travel, in cells
    int moved;    // cells the piece moves
};

class DragFeelTest : public PlayFixture, public ::testing::WithParamInterface<DragFeelCase> {};

TEST_P(DragFeelTest, ACellOfPointerTravelMovesTheHeldPieceOneCell) {
    const DragFeelCase c = GetParam();
    LevelData level;
    level.InitializeGrid(8, 8);
    level.gridData->FillAll();
    level.blocks = {BlockData(1, PuzzleColor::Red)};
    level.blocks[0].positions = {c.start};
    // The door has another colour and sits in a corner no case reaches, so the red piece stays on
    // the board during the drag.
    level.doors = {DoorData({7, 7}, PuzzleColor::Blue)};
    StartTestLevel(level, "Level_12");
    world.seconds(0.2);
    // The pointer's place after `t` cells of travel, between the pictures of the cells it crosses.
    auto along = [&](float t) {
        // The whole part picks the cell and the rest blends towards the next: t = 2.25 lies a
        // quarter of the way from cell 2 to cell 3. At a whole t the blend factor is 0, so the far
        // point, which may be off the board, has no weight.
        const int k = static_cast<int>(std::floor(t));
        const glm::vec2 a = ScreenOf({c.start.x + c.direction.x * k, c.start.y + c.direction.y * k});
        const glm::vec2 b =
            ScreenOf({c.start.x + c.direction.x * (k + 1), c.start.y + c.direction.y * (k + 1)});
        return a + (b - a) * (t - static_cast<float>(k));
    };
    pointer->press(along(0.0f));
    world.frames(2);
    // A travel of 0.4 cells gives ceil(3.2) = 4 frames and 7 cells give 56; the last step lands on
    // the full distance.
    const int frames = static_cast<int>(std::ceil(c.cells * 8.0f));  // a steady pull, 8 frames a cell
    for (int i = 1; i <= frames; ++i) {
        pointer->moveTo(along(c.cells * static_cast<float>(i) / static_cast<float>(frames)));
        world.frame();
    }
    // Gives the piece time to catch up with the pointer before the release.
    world.frames(2);
    pointer->release();
    world.frame();
    ASSERT_EQ(Grid()->activePieces.size(), 1u);
    const CellCoord expected{c.start.x + c.direction.x * c.moved, c.start.y + c.direction.y * c.moved};
    EXPECT_EQ(Grid()->activePieces[0]->CurrentGridPositions().front(), expected);
}

// Covers four directions, the full 7-cell run across the 8 x 8 board on both axes, and 0.4 cells,
// too little to leave the starting cell.
INSTANTIATE_TEST_SUITE_P(
    Travel, DragFeelTest,
    ::testing::Values(DragFeelCase{{3, 3}, {1, 0}, 1.0f, 1}, DragFeelCase{{3, 3}, {1, 0}, 2.0f, 2},
                      DragFeelCase{{3, 3}, {-1, 0}, 3.0f, 3}, DragFeelCase{{3, 3}, {0, 1}, 1.0f, 1},
                      DragFeelCase{{3, 3}, {0, 1}, 3.0f, 3}, DragFeelCase{{3, 3}, {0, -1}, 2.0f, 2},
                      DragFeelCase{{0, 4}, {1, 0}, 7.0f, 7}, DragFeelCase{{4, 7}, {0, -1}, 7.0f, 7},
                      DragFeelCase{{3, 3}, {1, 0}, 0.4f, 0}, DragFeelCase{{3, 3}, {0, 1}, 0.4f, 0}));

TEST_F(IngamePlayTest, LaterBandsPlayTheirOwnTrackEveryOtherLevel) {
    const engine::AudioClip journey{"Audio/musicJourney"};
    struct Case {
        int level;
        bool journeyPlays;
    };
    for (const Case& c : {Case{3, false}, Case{4, false}, Case{5, true}, Case{7, true}}) {
        SCOPED_TRACE(c.level);
        PlayerDataHandler::UpdateTargetLevel(c.level);
        PlayerDataHandler::UpdateWatchedTutorial();
        play = PlayScene::build(world.world());
        ASSERT_EQ(play->laterMusic, journey);
        play->laterMusicFrom = 4;  // the fixture's levels stand in for the later bands
        Hook(play);
        world.frame();
        world.seconds(0.2);
        EXPECT_EQ(audio->musicClip() == journey, c.journeyPlays);
        EXPECT_TRUE(audio->musicPlaying());
    }
}

}  // namespace
}  // namespace Quillory::testing
