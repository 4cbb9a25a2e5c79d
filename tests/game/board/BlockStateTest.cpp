/*
 * Checks how a block shows, keeps and loses its Locked, Frozen and Decay states, above all the
 * Decay countdown that burns the block's cups when it runs out. The fixture opens the board,
 * places the door and starts the attempt before any piece exists. Each test then fills
 * level.blocks, builds, and, where time matters, steps the simulated world by frames or seconds.
 * Results are read from the block and its views, the cup count of the attempt and the effect
 * pools. The door tests drag a piece by hand and then run the door check themselves.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "game/board/BoardPlayFixture.h"
#include "game/board/DecayStateController.h"
#include "game/board/FrozenStateController.h"
#include "game/board/LockedStateController.h"
#include "game/progress/EffectManager.h"

namespace Quillory {
namespace {

using testing::BoardPlayFixture;
using testing::Piece;

// A null view counts as not shown, so a getter's result can be passed in unchecked.
bool Shown(const engine::Component* view) {
    return view && view->object().activeSelf();
}

// A 5 x 3 board with a red door at (0, 1); the attempt is being played unless a test says otherwise.
class BlockStateTest : public BoardPlayFixture {
  protected:
    // Created with the fixture, so the manager exists before SetUp and before any test builds a
    // board.
    EffectManager* effects = world->createObject("Effects")->addComponent<EffectManager>();

    // The attempt starts ahead of Build, so a Decay block is counting from the moment it is built
    // and the tests can measure from there.
    void SetUp() override {
        Open(5, 3);
        level.doors = {DoorData({0, 1}, PuzzleColor::Red)};
        play->StartGame();
    }
    // One red block at cell with the state (and, for Decay, the decay time) given.
    BlockController* OneBlock(CellCoord cell, BlockState state, float decayTime = 0.0f) {
        // Replaces the whole block list and builds again, so a test may call this repeatedly. Work
        // with the block from the latest call: the board of the earlier one is gone.
        BlockData data = Piece(1, PuzzleColor::Red, {cell});
        data.SetCellState(cell, state);
        // A time of 0 is not written to the record, which leaves the default of a new entry in
        // place.
        if (state == BlockState::Decay && decayTime > 0.0f)
            data.SetCellDecayTime(cell, decayTime);
        level.blocks = {data};
        Build();
        return OnlyPiece()->BlockViews().front();
    }
    // Reads the text on show, which can lag behind DecayTimeLeft(): in the halted countdown below
    // it says 8 while 7 s are left.
    std::string Countdown(BlockController* block) { return block->DecayState()->countdownText->text; }
    // A cup is gone when its reference is null or its object is inactive; an emptied cup list
    // gives false as well.
    bool AnyCupLeft(BlockController* block) {
        for (const auto& cup : block->Cups())
            if (cup && cup->object().activeSelf())
                return true;
        return false;
    }
};

TEST_F(BlockStateTest, EachStateShowsItsOwnViewOnly) {
    struct Case {
        BlockState state;
        bool locked, frozen, decay;
    };
    for (const Case& c :
         {Case{BlockState::None, false, false, false}, Case{BlockState::Locked, true, false, false},
          Case{BlockState::Frozen, false, true, false}, Case{BlockState::Decay, false, false, true}}) {
        SCOPED_TRACE(static_cast<int>(c.state));
        BlockController* block = OneBlock({2, 1}, c.state);
        EXPECT_EQ(Shown(block->LockedState()), c.locked);
        EXPECT_EQ(Shown(block->FrozenState()), c.frozen);
        EXPECT_EQ(Shown(block->DecayState()), c.decay);
        // FrozenState() is dereferenced in all four cases, so a block must carry this view even
        // while another state, or none, is shown.
        EXPECT_EQ(block->FrozenState()->IsFrozen(), c.frozen);
        EXPECT_EQ(OnlyPiece()->IsLocked(), c.locked);
    }
}

// Time is taken in whole seconds. From 7.5 the clock passes 6.5, 5.5 and so on to 0.5, shown as 8
// down to 1, and the eighth second takes it below zero: the burn comes after 8 s, not 7.5.
TEST_F(BlockStateTest, CountdownShowsWholeSecondsAndBurnsTheCupsAtZero) {
    struct Case {
        float decayTime;
        std::vector<std::string> shown;
        double burnsAfter;
    };
    for (const Case& c : {Case{5.0f, {"5", "4", "3", "2", "1"}, 5.0},
                          Case{7.5f, {"8", "7", "6", "5", "4", "3", "2", "1"}, 8.0}}) {
        SCOPED_TRACE(c.decayTime);
        BlockController* block = OneBlock({2, 1}, BlockState::Decay, c.decayTime);
        const std::int32_t cups = play->CurrentCupCount();
        // Starts with the text on show before the first frame; later entries are added on a
        // change, so back() always has an element.
        std::vector<std::string> seen{Countdown(block)};
        int frames = 0;
        // The limit of 1200 frames, 20 s, ends the loop if the cups never burn; the longer case
        // needs 8 s.
        while (AnyCupLeft(block) && frames < 60 * 20) {
            world.frame();
            ++frames;
            // A text of 0 is left out of the list, so the test does not depend on whether it
            // appears at the burn.
            if (Countdown(block) != seen.back() && Countdown(block) != "0")
                seen.push_back(Countdown(block));
        }
        EXPECT_EQ(seen, c.shown);
        // One and a half frames of tolerance, since the burn can be seen only at a frame boundary.
        EXPECT_NEAR(frames / 60.0, c.burnsAfter, 1.5 / 60.0);
        EXPECT_TRUE(block->Cups().empty());
        EXPECT_EQ(play->CurrentCupCount(), cups - 4);
        EXPECT_EQ(block->BlockState(), BlockState::Decay);  // burned out, still Decay
        EXPECT_FALSE(Shown(block->DecayState()));
        EXPECT_EQ(effects->Pool(EffectKind::CupBurned).size(), 4u);
        // The next pass again expects a pool of exactly 4, so the effects of this burn have to be
        // free for reuse by then; the extra second gives them time to end.
        world.seconds(1.0);
    }
}

TEST_F(BlockStateTest, TheDecayTimeComesFromTheLevelRecordOfTheCell) {
    BlockController* authored = OneBlock({2, 1}, BlockState::Decay, 12.0f);
    EXPECT_FLOAT_EQ(authored->DecayState()->DecayTime(), 12.0f);
    BlockController* fresh = OneBlock({2, 1}, BlockState::Decay);  // a new entry: 30 s
    EXPECT_FLOAT_EQ(fresh->DecayState()->DecayTime(), 30.0f);
    // A block the record does not cover (a split snapshot, say) counts down from 5 s.
    level.blocks.front().positions = {{3, 1}};
    // Confirms the premise: with the record moved to (3, 1), nothing covers (2, 1), and OnInit
    // must fall back to 5 s instead of the 30 s of a record without a time.
    EXPECT_EQ(level.GetBlockAtPosition({2, 1}), nullptr);
    fresh->BlockState(BlockState::Decay);
    fresh->OnInit(PuzzleColor::Red, {2, 1});
    EXPECT_FLOAT_EQ(fresh->DecayState()->DecayTime(), 5.0f);
}

TEST_F(BlockStateTest, CountdownHaltsWhileTheAttemptIsNotPlayed) {
    BlockController* block = OneBlock({2, 1}, BlockState::Decay, 10.0f);
    world.seconds(2.5);
    // After 2.5 s two whole seconds are taken, 10 - 2 = 8; the half second under way does not show
    // yet.
    EXPECT_FLOAT_EQ(block->DecayTimeLeft(), 8.0f);
    play->Revive();
    world.seconds(6.0);  // the second already begun is still taken, nothing more
    EXPECT_FLOAT_EQ(block->DecayTimeLeft(), 7.0f);
    // The text still has the value from the start of the last second, although that second has
    // since been taken off.
    EXPECT_EQ(Countdown(block), "8");
    EXPECT_TRUE(AnyCupLeft(block));
    play->StartGame();
    // Resuming needs no new init: 7 s are left, so 7.1 s are enough to burn the cups.
    world.seconds(7.1);
    EXPECT_FALSE(AnyCupLeft(block));
}

TEST_F(BlockStateTest, StoppedCountdownKeepsItsTimeAndFlamesAndRestartsFromIt) {
    BlockController* block = OneBlock({2, 1}, BlockState::Decay, 6.0f);
    DecayStateController* decay = block->DecayState();
    world.seconds(1.5);
    // Stopped in the middle of the second tick, so one second is taken: 6 - 1 = 5. Unlike a halted
    // attempt, the begun second is dropped.
    block->StopDecayTime();
    EXPECT_TRUE(block->DecayStopped());
    const auto frame = decay->flamesRenderer->sprite;
    world.seconds(3.0);
    EXPECT_FLOAT_EQ(block->DecayTimeLeft(), 5.0f);
    EXPECT_NE(decay->flamesRenderer->sprite, nullptr);
    // The sprite is compared over 12 frames because a single sample could happen to land on the
    // same picture of the animation.
    bool flamesMoved = false;
    for (int i = 0; i < 12; ++i) {
        world.frame();
        flamesMoved |= decay->flamesRenderer->sprite != frame;
    }
    EXPECT_TRUE(flamesMoved);

    // Restarting begins a fresh second. The half second spent before the stop is not credited, so
    // the cups last the full 5 s: still there at 4.9, gone at 5.1.
    block->ReInitDecay(block->DecayTimeLeft());
    EXPECT_FALSE(block->DecayStopped());
    EXPECT_EQ(Countdown(block), "5");
    world.seconds(4.9);
    EXPECT_TRUE(AnyCupLeft(block));
    world.seconds(0.2);
    EXPECT_FALSE(AnyCupLeft(block));
}

TEST_F(BlockStateTest, ReInitDecayActsOnlyOnADecayBlock) {
    BlockController* block = OneBlock({2, 1}, BlockState::Frozen);
    block->ReInitDecay(3.0f);
    EXPECT_FALSE(Shown(block->DecayState()));
    EXPECT_TRUE(block->DecayStopped());
}

TEST_F(BlockStateTest, ToolsRemoveAShownStateAndNothingElse) {
    struct Case {
        BlockState state;
        void (BlockController::*remove)();
        EffectKind effect;
    };
    const Case cases[] = {
        {BlockState::Frozen, &BlockController::DisableFrozenState, EffectKind::FrozenBreak},
        {BlockState::Decay, &BlockController::DisableDecayState, EffectKind::DecayCoolOff},
        {BlockState::Locked, &BlockController::DisableLockedState, EffectKind::LockedBreakExplode}};
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.state));
        // The block without a state goes first, while the pool of this effect is still empty;
        // afterwards the pool keeps its object and the check would mean nothing.
        BlockController* plain = OneBlock({2, 1}, BlockState::None);
        (plain->*c.remove)();
        EXPECT_TRUE(effects->Pool(c.effect).empty());

        BlockController* block = OneBlock({2, 1}, c.state);
        (block->*c.remove)();
        EXPECT_EQ(block->BlockState(), BlockState::None);
        EXPECT_FALSE(Shown(block->LockedState()));
        EXPECT_FALSE(Shown(block->FrozenState()));
        EXPECT_FALSE(Shown(block->DecayState()));
        // Each case has its own effect kind, so the count starts from zero in every pass.
        EXPECT_EQ(effects->Pool(c.effect).size(), 1u);
        EXPECT_FALSE(OnlyPiece()->IsLocked());
    }
}

TEST_F(BlockStateTest, TheCoolerStopsTheCountdownForGoodAndCannotUndoABurn) {
    BlockController* cooled = OneBlock({2, 1}, BlockState::Decay, 3.0f);
    world.seconds(1.0);
    cooled->DisableDecayState();
    // Reaches 6 s in total, well past the 3 s at which the cups would have burned.
    world.seconds(5.0);
    EXPECT_TRUE(AnyCupLeft(cooled));
    EXPECT_EQ(play->CurrentCupCount(), play->TotalCupCount());

    BlockController* burned = OneBlock({2, 1}, BlockState::Decay, 2.0f);
    world.seconds(2.1);
    ASSERT_FALSE(AnyCupLeft(burned));
    // After the burn the call leaves the state at Decay, so the block does not turn back into a
    // plain one.
    burned->DisableDecayState();
    EXPECT_EQ(burned->BlockState(), BlockState::Decay);
}

TEST_F(BlockStateTest, ADecayPieceAtItsDoorLeavesWithoutBurning) {
    BlockController* block = OneBlock({1, 1}, BlockState::Decay, 5.0f);
    world.seconds(2.6);  // 2.4 s left on the clock of the block
    PieceController* piece = OnlyPiece();
    CellData* cell = grid->GetCellAt({1, 1});
    ASSERT_EQ(grid->TryPickUpPiece(cell, grid->GridToWorldPosition({1, 1})), piece);
    // The piece is held by its cell (1, 1) and moved one cell left, onto the door at (0, 1).
    piece->OnDragging(grid->GridToWorldPosition({0, 1}));
    piece->OnDragEnd();
    grid->CheckDoorInteraction(piece, nullptr);
    EXPECT_TRUE(block->DecayStopped());
    // Longer than the time that was left, so a countdown still running would have burned the cups
    // and lowered the count.
    world.seconds(4.0);
    EXPECT_TRUE(grid->activePieces.empty());
    EXPECT_EQ(play->CurrentCupCount(), play->TotalCupCount());
    EXPECT_EQ(play->IngameState(), IngameState::Ingame_CompleteLevel);
}

TEST_F(BlockStateTest, APieceWithFrozenCupsResumesItsCountdownAtTheDoor) {
    BlockData data = Piece(1, PuzzleColor::Red, {{1, 1}, {2, 1}});
    data.SetCellState({1, 1}, BlockState::Frozen);
    data.SetCellState({2, 1}, BlockState::Decay);
    data.SetCellDecayTime({2, 1}, 5.0f);
    level.blocks = {data};
    Build();
    PieceController* piece = OnlyPiece();
    // The views are in the order of the cells given to Piece, so index 1 is the Decay block at (2,
    // 1).
    BlockController* decaying = piece->BlockViews()[1];
    world.seconds(2.0);  // 3 s left
    ASSERT_EQ(grid->TryPickUpPiece(grid->GetCellAt({1, 1}), grid->GridToWorldPosition({1, 1})), piece);
    piece->OnDragging(grid->GridToWorldPosition({0, 1}));
    piece->OnDragEnd();
    grid->CheckDoorInteraction(piece, nullptr);
    world.seconds(0.3);
    EXPECT_TRUE(decaying->DecayStopped());
    int frames = 0;
    // Steps frame by frame to catch the restart before a second is taken from the 3 s. The limit
    // of 600 frames ends the wait, and the check after the loop then fails.
    while (decaying->DecayStopped() && frames++ < 600)
        world.frame();
    // Its cups have left; the piece waits with its frozen cups and counts on from 3 s.
    EXPECT_FALSE(decaying->DecayStopped());
    EXPECT_FLOAT_EQ(decaying->DecayTimeLeft(), 3.0f);
    EXPECT_EQ(decaying->DecayState()->countdownText->text, "3");
    EXPECT_EQ(grid->activePieces.size(), 1u);
}

// A burned block stays burned: later door tests of its piece, waiting at the door with frozen cups,
// neither restart its countdown nor count its cups again.
TEST_F(BlockStateTest, ABurnedBlockIsCountedOnceWhateverFollows) {
    BlockData red = Piece(1, PuzzleColor::Red, {{0, 1}, {1, 1}});
    red.SetCellState({0, 1}, BlockState::Frozen);
    red.SetCellState({1, 1}, BlockState::Decay);
    red.SetCellDecayTime({1, 1}, 1.0f);
    level.blocks = {red, Piece(2, PuzzleColor::Blue, {{4, 2}})};
    Build();
    PieceController* piece = PieceAt({0, 1});
    BlockController* decaying = piece->BlockViews()[1];
    const std::int32_t total = play->TotalCupCount();
    world.seconds(1.1);
    ASSERT_FALSE(AnyCupLeft(decaying));
    ASSERT_EQ(play->CurrentCupCount(), total - 4);
    for (int i = 1; i <= 3; ++i) {
        SCOPED_TRACE(i);
        grid->CheckDoorInteraction(piece, nullptr);
        // Longer than the 1 s decay time, so a countdown restarted by the door check would have
        // run out and taken four more cups off the count.
        world.seconds(1.5);
        EXPECT_EQ(play->CurrentCupCount(), total - 4);
        EXPECT_FALSE(Shown(decaying->DecayState()));
        EXPECT_FALSE(decaying->DecayState()->CountdownRunning());
    }
    EXPECT_EQ(grid->activePieces.size(), 2u);
}

// The count is forced down to 2 before a burn of four cups, which would give -2 without a floor at
// zero.
TEST_F(BlockStateTest, TheCupCountNeverGoesBelowZero) {
    OneBlock({2, 1}, BlockState::Decay, 1.0f);
    play->CurrentCupCount(2);
    world.seconds(1.1);
    EXPECT_EQ(play->CurrentCupCount(), 0);
}

}  // namespace
}  // namespace Quillory
