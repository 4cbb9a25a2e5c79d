// Whole attempts played by a scripted pointer on the real play scene.
#include <gtest/gtest.h>

#include "PlayFixture.h"
#include "game/board/BlockController.h"
#include "game/board/DecayStateController.h"
#include "game/support/RecordedCloudSaves.h"

namespace Quillory::testing {
namespace {

using View = IngameManager::ViewRequest;

// Adds nothing to the fixture beyond a suite name. GoogleTest builds a new fixture object for each
// test, so the world, the recorded views and the state list start empty every time.
class LevelPlayTest : public PlayFixture {};

TEST_F(LevelPlayTest, ClearingTheBoardStoresTheStarsAndMovesTheLevelsOn) {
    PlayerDataHandler::UpdateCurrentLevel(3);
    // Held by reference, so a save recorded later in the attempt shows up in the comparison after
    // the win.
    const std::vector<std::string>& saves = testing::RecordCloudSaves(world.world());
    StartLevel(3);
    EXPECT_EQ(play->CurrentLevel(), 3);
    EXPECT_TRUE(play->StopControl());  // until play starts 0.15 s after the scene
    world.seconds(0.2);
    ASSERT_EQ(play->IngameState(), IngameState::Ingame_Playing);
    EXPECT_FALSE(play->StopControl());
    EXPECT_EQ(view.boostInits, 1);
    EXPECT_EQ(play->TotalCupCount(), 12);

    Drag({{1, 1}, {0, 1}});  // the red pair's top cell lands on its door at (0, 2)
    EXPECT_EQ(Played(SoundManager::Instance()->SelectPiece()), 1);
    EXPECT_EQ(Played(SoundManager::Instance()->PlacedPiece()), 1);
    world.seconds(2.0);
    // An ASSERT, because the second drag only makes sense with exactly one piece left on the
    // board.
    ASSERT_EQ(Grid()->activePieces.size(), 1u);
    EXPECT_EQ(view.bursts.size(), 1u);

    Drag({{2, 1}, {3, 1}});
    world.seconds(2.5);  // cups out, the piece's exit, then 1 s to the outcome
    EXPECT_EQ(play->IngameState(), IngameState::Ingame_CompleteLevel);
    EXPECT_EQ(play->CurrentCupCount(), play->TotalCupCount());
    EXPECT_EQ(play->CurrentStar(), 3);
    EXPECT_EQ(PlayerDataHandler::GetStar(3), 3);
    EXPECT_EQ(PlayerDataHandler::GetTargetLevel(), 4);
    EXPECT_EQ(PlayerDataHandler::GetCurrentLevel(), 4);
    EXPECT_EQ(saves, std::vector<std::string>{"level_complete"});
    EXPECT_EQ(Played(SoundManager::Instance()->LevelCompleted()), 1);
    // The whole sequence is compared, so a repeated or extra state change fails the test too.
    EXPECT_EQ(states,
              (std::vector<IngameState>{IngameState::Ingame_Playing, IngameState::Ingame_CompleteLevel}));

    world.seconds(2.1);
    // The wait has already passed the win, but no state follows it, so the last recorded time is
    // still the moment of winning. The 0.05 tolerance is three frames of 1/60 s.
    const double wonAt = stateTimes.back();
    ASSERT_EQ(ShownViews(), (std::vector<View>{View::INGAME_VIEW, View::ENDGAME_VIEW}));
    EXPECT_NEAR(shown.back().time - wonAt, 2.0, 0.05);
}

TEST_F(LevelPlayTest, ADecayingBlockBurnsAndTheEmptiedBoardEndsInGameOver) {
    StartLevel(4);
    world.seconds(0.2);
    BlockController* decaying = PieceAt({1, 1})->BlockViews().front();
    ASSERT_NE(decaying->DecayState(), nullptr);
    EXPECT_TRUE(decaying->DecayState()->object().activeSelf());

    // Together with the 0.2 s above this makes 5.2 s; less the 0.15 s before play starts, 5.05 s
    // of play, just past the 5 s decay.
    world.seconds(5.0);
    EXPECT_TRUE(decaying->Cups().empty());
    EXPECT_FALSE(decaying->DecayState()->object().activeSelf());
    EXPECT_EQ(decaying->BlockState(), BlockState::Decay);
    // Burned cups lower this count while delivered ones do not: it equals the total after the win
    // in the test above, and is 4 short here with nothing delivered yet.
    EXPECT_EQ(play->CurrentCupCount(), play->TotalCupCount() - 4);

    Drag({{1, 1}, {0, 1}});  // the burned piece still leaves through its door
    world.seconds(2.0);
    Drag({{3, 1}, {4, 1}});
    world.seconds(2.5);
    EXPECT_TRUE(Grid()->activePieces.empty());
    // An empty board is not enough to win: the burned cups turn the same ending into a loss, with
    // no star stored and the target level unchanged.
    EXPECT_EQ(play->IngameState(), IngameState::Ingame_GameOver);
    EXPECT_EQ(Played(SoundManager::Instance()->LevelFailed()), 1);
    EXPECT_EQ(PlayerDataHandler::GetStar(4), 0);
    EXPECT_EQ(PlayerDataHandler::GetTargetLevel(), 4);
    world.seconds(0.3);
    EXPECT_EQ(ShownViews().back(), View::ENDGAME_VIEW);
}

TEST_F(LevelPlayTest, ClockOutBuyARevivePlayOnAndRunOutAgain) {
    StartLevel(5);
    const std::int32_t balance = coins->TotalCoins();
    // The 0.15 s before play, the full 10 s clock, and three frames of margin. That is well short
    // of the further second the revive view takes, so the in-game view must still be showing.
    world.seconds(0.15 + 10.0 + 0.05);
    ASSERT_EQ(play->IngameState(), IngameState::Ingame_Revive);
    EXPECT_TRUE(play->StopControl());
    EXPECT_EQ(ShownViews().back(), View::INGAME_VIEW);
    world.seconds(1.05);
    const double outAt = stateTimes.back();
    ASSERT_EQ(ShownViews().back(), View::REVIVE_VIEW);
    EXPECT_NEAR(shown.back().time - outAt, 1.0, 0.05);

    // What the revive view does when the player pays.
    const std::int32_t cost = play->GetReviveCoinCost();
    EXPECT_EQ(cost, 106);
    coins->RemoveTotalCoins(cost, 0.2f);
    play->SetContinueGame();
    world.seconds(0.1);
    EXPECT_TRUE(play->IsRevived());
    EXPECT_EQ(play->IngameState(), IngameState::Ingame_Playing);
    EXPECT_EQ(ShownViews().back(), View::INGAME_VIEW);
    EXPECT_FALSE(play->StopControl());
    EXPECT_GT(play->TimeLeft(), 9.9f);  // the clock starts again from the full time
    EXPECT_EQ(view.boostInits, 1);      // the buttons are set up once per attempt
    world.seconds(0.5);
    EXPECT_EQ(coins->TotalCoins(), balance - 106);

    // With the 0.1 s and 0.5 s already stepped this is 10.2 s since the revive, past the renewed
    // 10 s clock. Running out a second time goes straight to game over, with no second offer.
    world.seconds(9.6);
    EXPECT_EQ(play->IngameState(), IngameState::Ingame_GameOver);
    // The count covers the whole attempt, so this also shows that the first run-out, which led to
    // the revive, played no failure sound.
    EXPECT_EQ(Played(SoundManager::Instance()->LevelFailed()), 1);
    world.seconds(1.05);
    const double lostAt = stateTimes.back();
    EXPECT_EQ(ShownViews().back(), View::ENDGAME_VIEW);
    EXPECT_NEAR(shown.back().time - lostAt, 1.0, 0.05);
    EXPECT_EQ(states, (std::vector<IngameState>{IngameState::Ingame_Playing, IngameState::Ingame_Revive,
                                                IngameState::Ingame_Playing, IngameState::Ingame_GameOver}));
}

}  // namespace
}  // namespace Quillory::testing
