/*
 * Taps blocks with the saw and checks that the tapped piece is cut into two new pieces once the
 * saw's animation has run. A test builds its board, passes a screen point to HandleSaw and steps
 * the world, while a report collects the callback's answer and the number of calls. The split
 * cases fix where the cut falls, and others check its timing, the states and cup counts carried
 * over, and cuts after a drag. The refusal cases check that a tap without a valid target is
 * answered at once and changes nothing.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "engine/physics/Collider.h"
#include "game/board/DecayStateController.h"
#include "game/board/FrozenStateController.h"
#include "game/board/LockedStateController.h"
#include "game/board/SawController.h"
#include "game/board/ToolFixture.h"

namespace Quillory {
namespace {

using testing::Piece;
using testing::ToolFixture;
using Cells = std::vector<CellCoord>;

class SawTest : public ToolFixture {
  protected:
    // A 7 x 5 open board with the given pieces.
    void Board(std::vector<BlockData> pieces) {
        Open(7, 5);
        level.blocks = std::move(pieces);
        Build();
    }
    // Finds the saw in use among the pooled ones. Null means that no saw is running, which is how
    // the refusal test sees that no animation was started.
    SawController* ActiveSaw() {
        for (const auto& saw : pools->listSawController.Items())
            if (saw && saw->object().activeSelf())
                return saw.get();
        return nullptr;
    }
    // Saws the block at cell and lets the whole animation run.
    Report SawAt(CellCoord c) {
        // The expectation does not stop the test on a missing block, so the call is guarded as
        // well. The wait of 2.7 s just covers the cut, which falls between 2.6 and 2.7 s after the
        // tap.
        Report report;
        BlockController* block = BlockAt(c);
        EXPECT_NE(block, nullptr);
        if (block)
            grid->HandleSaw(ScreenOf(block), report.callback());
        world.seconds(2.7);
        return report;
    }
};

// The halves are compared as ordered lists: first is the piece that comes earlier in activePieces,
// and each half keeps its cells in the order given here.
struct SplitCase {
    const char* name;
    Cells cells;
    CellCoord tap;
    Cells first, second;
};

// The test framework accepts only letters, digits and underscores in these names, and each must be
// unique in the suite.
std::string SplitCaseName(const ::testing::TestParamInfo<SplitCase>& info) {
    return info.param.name;
}

class SawSplitTest : public SawTest, public ::testing::WithParamInterface<SplitCase> {};

TEST_P(SawSplitTest, TheTappedPieceBecomesTwoPiecesOfItsColourOnTheHalves) {
    const SplitCase& c = GetParam();
    Board({Piece(7, PuzzleColor::Blue, c.cells)});
    const Report report = SawAt(c.tap);
    EXPECT_EQ(report.used, true);
    ASSERT_EQ(grid->activePieces.size(), 2u);
    const PieceController* first = grid->activePieces[0];
    const PieceController* second = grid->activePieces[1];
    EXPECT_EQ(first->CurrentGridPositions(), c.first);
    EXPECT_EQ(second->CurrentGridPositions(), c.second);
    // Besides colour and the range of the new id, each cell of the grid must point back to its own
    // half, so no cell may still hold the piece that was cut.
    for (const PieceController* half : {first, second}) {
        EXPECT_EQ(half->BlockData().color, PuzzleColor::Blue);
        EXPECT_GE(half->BlockData().blockID, 100);
        EXPECT_LE(half->BlockData().blockID, 499);
        for (CellCoord cell : half->CurrentGridPositions())
            EXPECT_EQ(PieceAt(cell), half) << cell.x << "," << cell.y;
    }
}

// In these cases a piece wider than one column is cut between columns, and a single column between
// rows. The line runs just after the tapped cell, or just before it if that is the last column or
// row: a bar on columns 2 to 4 tapped at 3 or at 4 gives 2 and 3 against 4 both times.
INSTANTIATE_TEST_SUITE_P(
    Shapes, SawSplitTest,
    ::testing::Values(
        SplitCase{"BarTappedAtItsLeftEnd", {{2, 2}, {3, 2}, {4, 2}}, {2, 2}, {{2, 2}}, {{3, 2}, {4, 2}}},
        SplitCase{"BarTappedInTheMiddle", {{2, 2}, {3, 2}, {4, 2}}, {3, 2}, {{2, 2}, {3, 2}}, {{4, 2}}},
        SplitCase{"BarTappedAtItsRightEnd", {{2, 2}, {3, 2}, {4, 2}}, {4, 2}, {{2, 2}, {3, 2}}, {{4, 2}}},
        SplitCase{"VerticalBarCutOnRows", {{5, 1}, {5, 2}, {5, 3}}, {5, 1}, {{5, 1}}, {{5, 2}, {5, 3}}},
        SplitCase{"VerticalBarTappedAtItsTop", {{5, 1}, {5, 2}, {5, 3}}, {5, 3}, {{5, 1}, {5, 2}}, {{5, 3}}},
        SplitCase{"LCutOnItsColumn", {{0, 0}, {1, 0}, {0, 1}}, {0, 1}, {{0, 0}, {0, 1}}, {{1, 0}}},
        // Lines after column 0 and after row 0 are lines like any other.
        SplitCase{"BarCutAfterColumnZero", {{0, 2}, {1, 2}, {2, 2}}, {0, 2}, {{0, 2}}, {{1, 2}, {2, 2}}},
        SplitCase{"VerticalBarCutAfterRowZero", {{5, 0}, {5, 1}, {5, 2}}, {5, 0}, {{5, 0}}, {{5, 1}, {5, 2}}},
        // A C cut through its back leaves two separate cells, which make one piece.
        SplitCase{"CCutThroughItsBack",
                  {{1, 1}, {2, 1}, {1, 2}, {1, 3}, {2, 3}},
                  {1, 2},
                  {{1, 1}, {1, 2}, {1, 3}},
                  {{2, 1}, {2, 3}}}),
    SplitCaseName);

TEST_F(SawTest, TheSawCutsAtTheEndOfItsAnimationAfterSoundAndShakeAtItsMiddle) {
    Board({Piece(1, PuzzleColor::Red, {{2, 2}, {3, 2}, {4, 2}})});
    BlockController* tapped = BlockAt({3, 2});
    // Kept to prove the shaking later, as the block's position must differ from it while the saw
    // cuts.
    const glm::vec3 rest = tapped->object().localPosition();
    const std::int32_t cupsBefore = play->totalCupCount;
    Report report;
    grid->HandleSaw(ScreenOf(tapped), report.callback());

    SawController* saw = ActiveSaw();
    ASSERT_NE(saw, nullptr);
    EXPECT_EQ(saw->object().position(), tapped->object().position());
    // The pooled saw must be back in this pose after the cut, or its next use would start from
    // where this one ended.
    const glm::vec3 bodyStart = saw->sawTrans->position();
    world.seconds(0.3);
    // Tilted back about x while it winds up.
    EXPECT_LT(glm::dot(saw->sawTrans->up(), glm::vec3(0, 0, 1)), -0.5f);
    // Now 0.6 s after the tap, just before the saw comes down, so the sound must not have played
    // yet.
    world.seconds(0.3);
    EXPECT_EQ(Plays(sound->PieceSaw()), 0);
    world.seconds(0.1);  // 0.7 s: the saw has come down
    EXPECT_EQ(Plays(sound->PieceSaw()), 1);
    EXPECT_NEAR(glm::dot(saw->sawTrans->up(), glm::vec3(0, 1, 0)), 1.0f, 1e-4f);
    world.seconds(0.2);
    EXPECT_NE(tapped->object().localPosition(), rest);  // shaking
    EXPECT_NE(saw->bladeTrans->localRotation(), glm::quat(1, 0, 0, 0));

    // The waits add up: 0.3 + 0.3 + 0.1 + 0.2 + 1.7 makes 2.6 s. The next 0.1 s has to bring the
    // cut, the callback and the spawn sound together.
    world.seconds(1.7);  // 2.6 s: still cutting, the piece still whole
    EXPECT_FALSE(report.used);
    EXPECT_EQ(grid->activePieces.size(), 1u);
    EXPECT_EQ(Plays(sound->PieceSpawn()), 0);
    world.seconds(0.1);
    EXPECT_EQ(report.used, true);
    EXPECT_EQ(report.calls, 1);
    EXPECT_EQ(grid->activePieces.size(), 2u);
    EXPECT_EQ(Plays(sound->PieceSpawn()), 1);
    // One effect for each of the three blocks on the new pieces.
    EXPECT_EQ(EffectPlays(EffectKind::BlockSpawn), 3);
    // The halves carry the cut piece's twelve cups: the level's cup counts stay as they were.
    EXPECT_EQ(play->totalCupCount, cupsBefore);
    EXPECT_EQ(play->currentCupCount, cupsBefore);
    EXPECT_FALSE(saw->object().activeSelf());
    EXPECT_EQ(saw->sawTrans->position(), bodyStart);
    EXPECT_EQ(saw->sawTrans->rotation(), glm::quat(1, 0, 0, 0));
}

TEST_F(SawTest, TheHalvesBounceHalfASecondApart) {
    Board({Piece(1, PuzzleColor::Red, {{2, 2}, {3, 2}})});
    Report report;
    grid->HandleSaw(ScreenOf(BlockAt({2, 2})), report.callback());
    // Runs up to the very frame of the cut, so the waits below are counted from there and not from
    // the tap.
    while (!report.used)
        world.frame();
    PieceController* first = grid->activePieces[0];
    PieceController* second = grid->activePieces[1];
    // The first half bounces from the cut on and the second from 0.5 s later. The checks fall at
    // 0.1 s with only the first moving, at 0.6 s with only the second, and at 0.9 s with both at
    // rest.
    world.seconds(0.1);
    EXPECT_NE(first->object().localScale(), glm::vec3(1.0f));
    EXPECT_EQ(second->object().localScale(), glm::vec3(1.0f));
    world.seconds(0.5);
    EXPECT_EQ(first->object().localScale(), glm::vec3(1.0f));
    EXPECT_NE(second->object().localScale(), glm::vec3(1.0f));
    world.seconds(0.3);
    EXPECT_EQ(second->object().localScale(), glm::vec3(1.0f));
}

TEST_F(SawTest, ASplitAfterADragCutsTheCellsThePieceStandsOnNow) {
    Board({Piece(1, PuzzleColor::Red, {{0, 2}, {1, 2}, {2, 2}})});
    PieceController* piece = grid->TryPickUpPiece(grid->GetCellAt({1, 2}), grid->GridToWorldPosition({1, 2}));
    ASSERT_NE(piece, nullptr);
    glm::vec3 pointer = grid->GridToWorldPosition({1, 2});
    // The pointer moves 0.7 to the right in all; the check further down makes sure that this has
    // shifted the bar by two cells, from columns 0 to 2 to columns 2 to 4.
    for (int i = 0; i < 2; ++i) {
        pointer.x += 0.35f;
        piece->OnDragging(pointer);
        world.frame();
    }
    piece->OnDragEnd();
    // The tap is aimed at where the block is drawn, so the piece must have come to rest before its
    // screen point is taken.
    world.seconds(1.0);  // settled over its new cells
    ASSERT_EQ(piece->CurrentGridPositions(), (Cells{{2, 2}, {3, 2}, {4, 2}}));

    EXPECT_EQ(SawAt({3, 2}).used, true);
    ASSERT_EQ(grid->activePieces.size(), 2u);
    EXPECT_EQ(grid->activePieces[0]->CurrentGridPositions(), (Cells{{2, 2}, {3, 2}}));
    EXPECT_EQ(grid->activePieces[1]->CurrentGridPositions(), (Cells{{4, 2}}));
    // The cells from before the drag must stay empty; a cut that used the piece's starting cells
    // would put a half back here.
    EXPECT_EQ(PieceAt({0, 2}), nullptr);
    EXPECT_EQ(PieceAt({1, 2}), nullptr);
}

TEST_F(SawTest, BlocksKeepTheirStatesAndDecayTimeAndEveryBlockGetsFourFreshCups) {
    BlockData data = Piece(1, PuzzleColor::Red, {{1, 1}, {2, 1}, {3, 1}});
    // Each block has a different state, and the cut after column 1 parts the locked block from the
    // other two. That shows whether a state stays with its cell instead of spreading over both
    // halves.
    data.SetCellState({1, 1}, BlockState::Locked);
    data.SetCellState({2, 1}, BlockState::Decay);
    data.SetCellState({3, 1}, BlockState::Frozen);
    Board({data, Piece(2, PuzzleColor::Blue, {{5, 3}})});
    BlockAt({2, 1})->ReInitDecay(12.6f);                         // the countdown has run down to 12.6 s
    BlockAt({2, 1})->StopDecayTime();                            // and holds there during the cut
    BlockAt({3, 1})->Cups().front()->object().setActive(false);  // one cup already gone
    // Four blocks with four cups each. The cup switched off above is still counted.
    ASSERT_EQ(play->totalCupCount, 16);

    EXPECT_EQ(SawAt({1, 1}).used, true);  // a locked piece can be cut
    // The uncut blue piece comes first now: the cut piece has left the list and its halves were
    // added at the end.
    ASSERT_EQ(grid->activePieces.size(), 3u);
    EXPECT_EQ(grid->activePieces[0]->BlockData().color, PuzzleColor::Blue);
    PieceController* locked = PieceAt({1, 1});
    PieceController* rest = PieceAt({2, 1});
    EXPECT_TRUE(locked->IsLocked());
    EXPECT_FALSE(rest->IsLocked());
    EXPECT_EQ(BlockAt({1, 1})->BlockState(), BlockState::Locked);
    EXPECT_EQ(BlockAt({2, 1})->BlockState(), BlockState::Decay);
    // The 2.7 s of the animation have passed, yet the new block still has the 12.6 s that the old
    // one held.
    EXPECT_FLOAT_EQ(BlockAt({2, 1})->DecayTimeLeft(), 12.6f);
    EXPECT_EQ(BlockAt({3, 1})->BlockState(), BlockState::Frozen);
    EXPECT_EQ(rest->BlockData().GetCellState({3, 1}), BlockState::Frozen);
    for (CellCoord c : Cells{{1, 1}, {2, 1}, {3, 1}}) {
        int active = 0;
        for (const auto& cup : BlockAt(c)->Cups())
            active += cup && cup->object().activeSelf() ? 1 : 0;
        EXPECT_EQ(active, 4) << c.x;
    }
    // Fresh cups on the halves, but the level's cup counts are those of before the cut.
    EXPECT_EQ(play->totalCupCount, 16);
    EXPECT_EQ(play->currentCupCount, 16);
    // The states show on the new blocks, and the countdown goes on from where it was.
    EXPECT_TRUE(BlockAt({1, 1})->LockedState()->object().activeSelf());
    EXPECT_TRUE(BlockAt({3, 1})->FrozenState()->object().activeSelf());
    EXPECT_TRUE(BlockAt({2, 1})->DecayState()->CountdownRunning());
    world.seconds(1.0);
    EXPECT_FLOAT_EQ(BlockAt({2, 1})->DecayTimeLeft(), 11.6f);
}

// The order matters: NoTargetName uses these values as indexes into its list of names, so a new
// case needs its name at the same place there.
enum class NoTarget { SingleCell, EmptyCell, SomethingElseInFront, PieceNoLongerOnTheBoard, NoCamera };

class SawRefusalTest : public SawTest, public ::testing::WithParamInterface<NoTarget> {
  protected:
    // Prepares the board for the case and returns the screen point to tap.
    glm::vec2 Prepare(NoTarget kind) {
        BlockController* pair = BlockAt({3, 1});
        // The point is worked out before the switch, while the camera still exists and the piece
        // is untouched, so the later changes cannot move the tap.
        const glm::vec2 onPair = ScreenOf(pair);
        switch (kind) {
            case NoTarget::SingleCell:
                return ScreenOf(BlockAt({1, 1}));
            case NoTarget::EmptyCell:
                return ScreenOfCell({2, 3});
            case NoTarget::SomethingElseInFront: {
                engine::Object* cover = world->createObject("Cover");
                // The collider hangs 2 above the block, so the tap meets it first and must not
                // reach through to the block.
                cover->setPosition(pair->object().position() + glm::vec3(0, 2, 0));
                cover->addComponent<engine::BoxCollider>();
                return onPair;
            }
            case NoTarget::PieceNoLongerOnTheBoard:
                // Index 1 is the pair, the second piece given to Board. Its blocks still stand
                // there and can be tapped, but the piece is no longer listed as being in play.
                grid->activePieces.erase(grid->activePieces.begin() + 1);  // leaving through its door
                return onPair;
            case NoTarget::NoCamera:
                camera->object().destroy();
                return onPair;
        }
        return onPair;
    }
};

TEST_P(SawRefusalTest, ReportsNotUsedAtOnceAndLeavesTheBoardAsItWas) {
    Board({Piece(1, PuzzleColor::Red, {{1, 1}}), Piece(2, PuzzleColor::Red, {{3, 1}, {4, 1}})});
    const glm::vec2 tap = Prepare(GetParam());
    // Copied after Prepare, as one case takes a piece out of the list itself.
    const std::vector<PieceController*> pieces = grid->activePieces;
    Report report;
    grid->HandleSaw(tap, report.callback());
    EXPECT_EQ(report.used, false);
    EXPECT_EQ(report.calls, 1);
    EXPECT_EQ(ActiveSaw(), nullptr);
    // Longer than the 2.7 s of a full cut, so a saw started by mistake would have shown its sound,
    // a second callback or a split by now.
    world.seconds(3.0);
    EXPECT_EQ(report.calls, 1);
    EXPECT_EQ(grid->activePieces, pieces);
    EXPECT_EQ(Plays(sound->PieceSaw()), 0);
}

std::string NoTargetName(const ::testing::TestParamInfo<NoTarget>& info) {
    // Listed in the order of NoTarget, whose value is the index.
    static const char* const names[] = {"SingleCell", "EmptyCell", "SomethingElseInFront",
                                        "PieceNoLongerOnTheBoard", "NoCamera"};
    return names[static_cast<int>(info.param)];
}

INSTANTIATE_TEST_SUITE_P(Cases, SawRefusalTest,
                         ::testing::Values(NoTarget::SingleCell, NoTarget::EmptyCell,
                                           NoTarget::SomethingElseInFront, NoTarget::PieceNoLongerOnTheBoard,
                                           NoTarget::NoCamera),
                         NoTargetName);

TEST_F(SawTest, TheTappedBlockIsTheFirstColliderAlongTheCameraRay) {
    Board({Piece(1, PuzzleColor::Red, {{3, 1}, {3, 2}})});
    // Both blocks belong to one piece, so finding the right piece is not enough; the tap must give
    // the very block under it, also 0.4 to the side of its centre.
    for (CellCoord c : Cells{{3, 1}, {3, 2}}) {
        BlockController* block = BlockAt(c);
        EXPECT_EQ(grid->GetTappedBlock(ScreenOf(block)), block);
        EXPECT_EQ(grid->GetTappedBlock(ScreenOf(block->object().position() + glm::vec3(0.4f, 0, 0))), block);
        EXPECT_EQ(grid->GetPieceOfBlock(block), grid->activePieces.front());
    }
    // An empty cell and a null block both give null, so callers can pass the result of a tap
    // straight on to GetPieceOfBlock.
    EXPECT_EQ(grid->GetTappedBlock(ScreenOfCell({0, 4})), nullptr);
    EXPECT_EQ(grid->GetPieceOfBlock(nullptr), nullptr);
}

}  // namespace
}  // namespace Quillory
