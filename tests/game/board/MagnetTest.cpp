/*
 * Drives a magnet tap through the grid on a small simulated board and checks which pieces and cups
 * go, in which order and when. A test lays out pieces, taps near a door, then steps the world
 * until the report has come or a time limit passes. Callbacks are stamped from the fixture's own
 * clock, so moments can be compared as well as outcomes. A second fixture lets a saw cut reuse
 * cups that left through a door, then checks that burn-out and magnet spare them.
 */
#include <gtest/gtest.h>

#include <glm/geometric.hpp>

#include <map>
#include <string>
#include <vector>

#include "game/board/DecayStateController.h"
#include "game/board/MagnetController.h"
#include "game/board/ToolFixture.h"

namespace Quillory {
namespace {

using testing::Piece;
using testing::ToolFixture;

// A 7 x 5 board with a red door on the left border at (0, 2) and a blue one on the right at (6, 2).
class MagnetTest : public ToolFixture {
  protected:
    int finished = 0;
    double finishedAt = -1.0;
    // Simulated seconds, advanced by Frame after the world has stepped. A callback fired inside a
    // frame is stamped with that frame's start; both stamps share this, so their difference is
    // unaffected.
    double t = 0.0;
    Report report;
    double reportedAt = -1.0;

    // Has to run before Door or TapNear, which read the built doors. The finish hook counts its
    // calls, so a second finish would show.
    void Board(std::vector<BlockData> pieces) {
        Open(7, 5);
        level.doors = {DoorData({0, 2}, PuzzleColor::Red), DoorData({6, 2}, PuzzleColor::Blue)};
        level.blocks = std::move(pieces);
        Build();
        play->onAllPiecesFinished = [this] {
            ++finished;
            finishedAt = t;
        };
    }
    DoorController* Door(PuzzleColor color) {
        for (DoorController* d : grid->activeDoors)
            if (d->DoorColor() == color)
                return d;
        return nullptr;
    }
    // Taps the floor at offset from the door's centre.
    void TapNear(PuzzleColor color, glm::vec3 offset) {
        grid->HandleMagnet(ScreenOf(Door(color)->object().position() + offset), [this](bool used) {
            report.callback()(used);
            reportedAt = t;
        });
    }
    // Pool items include magnets that have been put away, so the active flag picks out the one in
    // use. Null means that no magnet is out.
    MagnetController* ActiveMagnet() {
        for (const auto& m : pools->listMagnetController.Items())
            if (m && m->object().activeSelf())
                return m.get();
        return nullptr;
    }
    void Frame() {
        world.frame();
        t += world.frameTime();
    }
    void Frames(double seconds) {
        const double end = t + seconds;
        // Summed frame times can land a rounding error short of the end; without the small slack
        // that would run one frame too many.
        while (t < end - 1e-9)
            Frame();
    }
};

struct Reach {
    float distance;
    bool used;
};

class MagnetReachTest : public MagnetTest, public ::testing::WithParamInterface<Reach> {};

// The refusal is checked before any frame runs, since it has to come within HandleMagnet itself.
// In the accepted case the first cup leaves at about 0.65 s and the other three follow 0.1 s
// apart, so 2 s are enough.
TEST_P(MagnetReachTest, OnlyATapCloserThanTwoUnitsToADoorUsesTheMagnet) {
    Board({Piece(1, PuzzleColor::Red, {{3, 0}})});
    TapNear(PuzzleColor::Red, {GetParam().distance, 0.0f, 0.0f});
    if (!GetParam().used) {
        EXPECT_EQ(report.used, false);  // at once, without a magnet
        EXPECT_EQ(ActiveMagnet(), nullptr);
    }
    Frames(2.0);
    EXPECT_EQ(report.used, GetParam().used);
    EXPECT_EQ(report.calls, 1);
    EXPECT_EQ(grid->activePieces.empty(), GetParam().used);
}

// A tap is a screen point, so its floor point carries rounding: the border is probed a hair away.
INSTANTIATE_TEST_SUITE_P(Distances, MagnetReachTest,
                         ::testing::Values(Reach{0.0f, true}, Reach{1.9f, true}, Reach{1.999f, true},
                                           Reach{2.001f, false}, Reach{2.6f, false}));

// State blocks differ: Frozen and Locked ones keep their cups, while a Decay block gives them up
// but keeps its piece on the board.
TEST_F(MagnetTest, PullsEveryPieceOfTheColourPieceByPieceNearestCupFirstAndLeavesPiecesWithStateBlocks) {
    BlockData frozen = Piece(2, PuzzleColor::Red, {{1, 4}, {2, 4}});
    frozen.SetCellState({2, 4}, BlockState::Frozen);
    BlockData locked = Piece(5, PuzzleColor::Red, {{4, 4}, {5, 4}});
    locked.SetCellState({5, 4}, BlockState::Locked);
    BlockData decay = Piece(6, PuzzleColor::Red, {{3, 2}});
    decay.SetCellState({3, 2}, BlockState::Decay);
    Board({Piece(1, PuzzleColor::Red, {{3, 0}, {4, 0}}), frozen, Piece(3, PuzzleColor::Blue, {{5, 2}}),
           Piece(4, PuzzleColor::Red, {{1, 1}}), locked, decay});
    // A copy, because the grid drops pulled pieces from its list while the indexes used below must
    // keep meaning the starting order.
    const std::vector<PieceController*> pieces = grid->activePieces;
    std::map<const CupController*, std::size_t> owner;
    for (std::size_t i = 0; i < pieces.size(); ++i)
        for (CupController* cup : pieces[i]->GetAllCups())
            owner[cup] = i;
    const glm::vec3 doorPos = Door(PuzzleColor::Red)->object().position();

    TapNear(PuzzleColor::Red, {1.9f, 0.0f, 0.0f});
    struct Launch {
        double at;
        std::size_t piece;
        float distance;
    };
    std::vector<Launch> launches;
    // Last position of each cup while still attached. The launch distance is taken from here, as a
    // launched cup may already have moved when the frame ends.
    std::map<const CupController*, glm::vec3> lastOnBlock;
    // Positions are noted before each frame and parents checked after it, so a cup found without a
    // parent left during that very frame.
    while (report.calls == 0 && t < 10.0) {
        for (auto& [cup, piece] : owner)
            if (cup->object().parent())
                lastOnBlock[cup] = cup->object().position();
        Frame();
        for (auto it = lastOnBlock.begin(); it != lastOnBlock.end();) {
            if (!it->first->object().parent()) {
                launches.push_back({t, owner[it->first], glm::distance(it->second, doorPos)});
                it = lastOnBlock.erase(it);
            } else {
                ++it;
            }
        }
    }
    EXPECT_EQ(report.used, true);
    EXPECT_EQ(Plays(sound->MagnetPull()), 1);

    // 8 + 4 + 4 + 4 + 4 cups: the free blocks of the red pieces, in board order.
    ASSERT_EQ(launches.size(), 24u);
    // Index 2 is the blue piece and is absent. Pieces 1 and 4 have two blocks but give 4 cups
    // each, since their Frozen or Locked block is passed over.
    const std::vector<std::size_t> expected = {0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1,
                                               3, 3, 3, 3, 4, 4, 4, 4, 5, 5, 5, 5};
    for (std::size_t i = 0; i < launches.size(); ++i) {
        EXPECT_EQ(launches[i].piece, expected[i]) << i;
        if (i > 0) {
            EXPECT_NEAR(launches[i].at - launches[i - 1].at, 0.1, 1.5 / 60.0) << i;
            // Nearest first holds within one piece only, because the next piece may start closer
            // to the door than the last one ended. The slack lets cups at equal distance come in
            // either order.
            if (launches[i].piece == launches[i - 1].piece) {
                EXPECT_GE(launches[i].distance, launches[i - 1].distance - 1e-4f) << i;
            }
        }
    }
    EXPECT_GE(launches.front().at, 0.65 - 1e-9);
    EXPECT_LT(launches.front().at, 0.7);

    // The free pieces left; the blue one and those with a state block stand where they stood.
    EXPECT_EQ(grid->activePieces,
              (std::vector<PieceController*>{pieces[1], pieces[2], pieces[4], pieces[5]}));
    for (std::size_t gone : {0u, 3u}) {
        EXPECT_TRUE(pieces[gone]->isDisable);
        for (CellCoord c : pieces[gone]->CurrentGridPositions())
            EXPECT_EQ(PieceAt(c), nullptr);
    }
    EXPECT_EQ(PieceAt({2, 4}), pieces[1]);
    for (const auto& cup : BlockAt({2, 4})->Cups())
        EXPECT_EQ(cup->object().parent(), &BlockAt({2, 4})->object());
    for (const auto& cup : BlockAt({5, 4})->Cups())
        EXPECT_EQ(cup->object().parent(), &BlockAt({5, 4})->object());
    EXPECT_EQ(pieces[2]->GetAllCups().size(), 4u);
    EXPECT_EQ(ActiveMagnet(), nullptr);
    EXPECT_EQ(EffectPlays(EffectKind::MagnetDisable), 1);
    Frames(2.0);
    EXPECT_EQ(finished, 0);
    EXPECT_EQ(report.calls, 1);
}

TEST_F(MagnetTest, TheNearestDoorWithinReachIsTheOneThatPulls) {
    Board({Piece(1, PuzzleColor::Red, {{2, 0}}), Piece(2, PuzzleColor::Blue, {{2, 4}})});
    // Nearer to the blue door than to the red one, within reach of both on a narrow board.
    level.doors.push_back(DoorData({1, 4}, PuzzleColor::Blue));
    Build();
    DoorController* blue = grid->activeDoors.back();
    const glm::vec3 between = blue->object().position() + glm::vec3(-0.2f, 0.0f, -0.9f);
    grid->HandleMagnet(ScreenOf(between), report.callback());
    MagnetController* magnet = ActiveMagnet();
    ASSERT_NE(magnet, nullptr);
    EXPECT_EQ(magnet->object().position(), blue->object().position());
    EXPECT_EQ(magnet->object().rotation(), blue->object().rotation());
    Frames(3.0);
    EXPECT_EQ(report.used, true);
    ASSERT_EQ(grid->activePieces.size(), 1u);
    EXPECT_EQ(grid->activePieces.front()->BlockData().color, PuzzleColor::Red);
}

// The magnet comes out although there is nothing to pull, and is put away between 0.6 and 0.7 s,
// about when a first cup would have left.
TEST_F(MagnetTest, ADoorWhoseColourHasNoPieceLeftPutsTheMagnetAwayUnused) {
    Board({Piece(1, PuzzleColor::Blue, {{3, 3}})});
    TapNear(PuzzleColor::Red, {1.0f, 0.0f, 0.0f});
    ASSERT_NE(ActiveMagnet(), nullptr);
    Frames(0.6);
    EXPECT_FALSE(report.used);
    Frames(0.1);
    EXPECT_EQ(report.used, false);
    EXPECT_EQ(ActiveMagnet(), nullptr);
    EXPECT_EQ(EffectPlays(EffectKind::MagnetDisable), 1);
    EXPECT_EQ(Plays(sound->MagnetPull()), 0);
    EXPECT_EQ(grid->activePieces.size(), 1u);
    EXPECT_EQ(grid->activePieces.front()->GetAllCups().front()->object().parent()->parent(),
              &grid->activePieces.front()->object());
}

// At the report the board is already empty and control stopped, but the finish hook has not fired
// yet.
TEST_F(MagnetTest, PullingTheLastPiecesReportsFirstAndDecidesTheLevelOneSecondLater) {
    Board({Piece(1, PuzzleColor::Red, {{3, 0}}), Piece(2, PuzzleColor::Red, {{4, 4}, {5, 4}})});
    TapNear(PuzzleColor::Red, {0.5f, 0.0f, 0.0f});
    while (report.calls == 0 && t < 10.0)
        Frame();
    EXPECT_EQ(report.used, true);
    EXPECT_TRUE(grid->activePieces.empty());
    EXPECT_TRUE(play->stopControl);
    EXPECT_EQ(finished, 0);
    Frames(1.5);
    EXPECT_EQ(finished, 1);
    EXPECT_NEAR(finishedAt - reportedAt, 1.0, 1.5 / 60.0);
}

// The first cup leaves at about 0.65 s and the fourth 0.3 s later, so the burn-out at 1.0 s comes
// just after the last launch.
TEST_F(MagnetTest, ABlockBurningOutWhileItsCupsArePulledStillLetsThePullEnd) {
    BlockData decay = Piece(1, PuzzleColor::Red, {{3, 2}});
    decay.SetCellState({3, 2}, BlockState::Decay);
    decay.SetCellDecayTime({3, 2}, 1.0f);  // burns while its cups are in the air
    Board({decay, Piece(2, PuzzleColor::Blue, {{5, 4}})});
    play->StartGame();
    const std::int32_t cups = play->currentCupCount;
    TapNear(PuzzleColor::Red, {0.5f, 0.0f, 0.0f});
    while (report.calls == 0 && t < 10.0)
        Frame();
    EXPECT_EQ(report.used, true);
    EXPECT_LT(t, 2.0);
    // Pull and burn-out concern the same four cups, which may come off the count once only.
    EXPECT_EQ(play->currentCupCount, cups - 4);
    EXPECT_EQ(ActiveMagnet(), nullptr);
    EXPECT_EQ(grid->activePieces.size(), 2u);  // a Decay piece stays
}

TEST_F(MagnetTest, TheMagnetSwellsShrinksAndTremblesUntilPutAway) {
    Board({Piece(1, PuzzleColor::Red, {{3, 0}})});
    TapNear(PuzzleColor::Red, {0.5f, 0.0f, 0.0f});
    MagnetController* magnet = ActiveMagnet();
    ASSERT_NE(magnet, nullptr);
    engine::Object* body = magnet->magnetTrans.get();
    const glm::vec3 rest = body->localPosition();
    EXPECT_EQ(magnet->squareFade->playCount(), 1);
    Frames(0.3);
    EXPECT_NEAR(body->localScale().x, 1.5f, 1e-4f);
    Frames(0.4);
    EXPECT_NEAR(body->localScale().x, 0.6f, 1e-4f);
    EXPECT_EQ(magnet->leftSparks->playCount(), 1);
    EXPECT_EQ(magnet->rightSparks->playCount(), 1);
    bool trembled = false;
    // One frame's offset may be close to zero, so movement has to show in at least one of ten
    // frames, while the bounds hold in every one.
    for (int i = 0; i < 10; ++i) {
        Frame();
        const glm::vec3 d = body->localPosition() - rest;
        trembled = trembled || glm::length(d) > 1e-4f;
        EXPECT_FLOAT_EQ(d.y, 0.0f);
        EXPECT_LE(std::hypot(d.x, d.z), 0.1f + 1e-5f);
    }
    EXPECT_TRUE(trembled);
    while (report.calls == 0 && t < 10.0)
        Frame();
    EXPECT_FALSE(magnet->object().activeSelf());
    // Exact equality: the body has to be put back on its rest position, or offsets would carry
    // over into the magnet's next use.
    EXPECT_EQ(body->localPosition(), rest);
}

// A red pair waits at the red door with a frozen block and a block decaying in 6 s: the decaying
// block's cups have left through the door and are free again, and a saw cut of a blue bar has
// taken them for the halves. The red block still lists them, but they are the halves' cups now.
class ReusedCupsTest : public ToolFixture {
  protected:
    // Order matters: the cups must be gone through the door before the saw cut asks for new ones.
    // The waits use 1.0 + 2.7 = 3.7 s of the 6 s decay, so the countdown is still running when a
    // test body starts.
    void SetUp() override {
        Open(7, 5);
        level.doors = {DoorData({0, 2}, PuzzleColor::Red)};
        BlockData red = Piece(1, PuzzleColor::Red, {{0, 2}, {1, 2}});
        red.SetCellState({0, 2}, BlockState::Frozen);
        red.SetCellState({1, 2}, BlockState::Decay);
        red.SetCellDecayTime({1, 2}, 6.0f);
        level.blocks = {red, Piece(2, PuzzleColor::Blue, {{3, 4}, {4, 4}, {5, 4}})};
        Build();
        play->StartGame();
        red_ = PieceAt({0, 2});
        decaying = red_->BlockViews()[1];
        grid->CheckDoorInteraction(red_, nullptr);
        world.seconds(1.0);
        ASSERT_EQ(CupsOnBlocks(decaying), 0);
        Report cut;
        grid->HandleSaw(ScreenOf(BlockAt({4, 4})), cut.callback());
        world.seconds(2.7);
        ASSERT_EQ(cut.used, true);
        ASSERT_EQ(grid->activePieces.size(), 3u);
        // The halves took the cups that left the red block first.
        bool reused = false;
        // Without a listed cup that is active again, the tests below would pass without testing
        // anything.
        for (const auto& cup : decaying->Cups())
            reused = reused || (cup && cup->object().activeSelf());
        ASSERT_TRUE(reused);
        ASSERT_EQ(BlueCups(), 12);
    }
    // Counts cups by where they hang, since a block's list can still name cups that now stand on
    // another block.
    int CupsOnBlocks(const BlockController* block) const {
        int n = 0;
        for (const auto& cup : block->Cups())
            n += cup && cup->object().activeSelf() && cup->object().parent() == &block->object() ? 1 : 0;
        return n;
    }
    // The cups standing on the blue halves' blocks.
    int BlueCups() const {
        int n = 0;
        for (PieceController* piece : grid->activePieces)
            if (piece && piece->BlockData().color == PuzzleColor::Blue)
                for (const BlockController* block : piece->BlockViews())
                    n += CupsOnBlocks(block);
        return n;
    }

    PieceController* red_ = nullptr;
    BlockController* decaying = nullptr;
};

TEST_F(ReusedCupsTest, TheBurnOutTakesNoCupOfAnotherPiece) {
    const std::int32_t before = play->CurrentCupCount();
    // 3.7 s from the set-up and 3.5 s here make 7.2 s, past the 6 s countdown.
    world.seconds(3.5);
    ASSERT_FALSE(decaying->DecayState()->CountdownRunning());
    EXPECT_EQ(play->CurrentCupCount(), before - 4);  // the block burned all the same
    EXPECT_EQ(BlueCups(), 12);
}

TEST_F(ReusedCupsTest, TheMagnetPullsNoCupOfAnotherPiece) {
    Report pull;
    grid->HandleMagnet(ScreenOf(grid->activeDoors.front()->object().position()), pull.callback());
    // This ends at 5.7 s, before the decay runs out, so a lost cup could not be blamed on the
    // burn-out. The tap counts as used although the red piece has only frozen cups left on its
    // blocks.
    world.seconds(2.0);
    EXPECT_EQ(pull.used, true);
    EXPECT_EQ(BlueCups(), 12);
    EXPECT_EQ(CupsOnBlocks(red_->BlockViews()[0]), 4);  // the frozen block keeps its cups
}

}  // namespace
}  // namespace Quillory
