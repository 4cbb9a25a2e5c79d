/*
 * Checks how pieces are built from level records, rebuilt, dragged and animated. The shape rule is
 * tested on bare cell lists; the other tests build a small level through the fixture and read the
 * resulting blocks and cups. Drag tests pick a piece up and feed pointer positions straight to it,
 * so a step shows in its cells at once while the visible object catches up over later frames.
 * Animation tests step the world frame by frame and sample scale and position, comparing them with
 * a timeline.
 */
#include <gtest/gtest.h>

#include <glm/geometric.hpp>

#include <algorithm>
#include <cmath>

#include "engine/physics/Physics.h"
#include "engine/render/Camera.h"
#include "engine/render/MeshRenderer.h"
#include "game/art/BoardModels.h"
#include "game/board/BlockShapeRule.h"
#include "game/board/BoardPlayFixture.h"
#include "game/board/DecayStateController.h"
#include "game/board/FrozenStateController.h"
#include "game/board/LockedStateController.h"

namespace Quillory {
namespace {

using testing::BoardPlayFixture;
using testing::kRed;
using testing::Piece;

float Yaw(const engine::Object& o) {
    return o.eulerAngles().y;
}

// ---- Shapes and rotations

struct ShapeCase {
    const char* name;
    std::vector<CellCoord> cells;
    CellCoord cell;
    BlockShape shape;
    float rotation;
};

// The rule gets only a cell list, so colour plays no part here. Turns go clockwise with grid y
// pointing up: a Cap opens up at 0, right at 90, down at 180 and left at 270, and a Corner joins
// up and right at 0, then turns the same way. Two opposite neighbours, three or four all give a
// Cross without a turn, and diagonal cells do not count.
TEST(BlockShapeRuleTest, ShapeAndTurnFollowTheSameColouredNeighbours) {
    const std::vector<ShapeCase> cases = {
        {"single", {{1, 1}}, {1, 1}, BlockShape::Single, 0.0f},
        {"cap open up", {{1, 1}, {1, 2}}, {1, 1}, BlockShape::Cap, 0.0f},
        {"cap open right", {{1, 1}, {2, 1}}, {1, 1}, BlockShape::Cap, 90.0f},
        {"cap open down", {{1, 1}, {1, 0}}, {1, 1}, BlockShape::Cap, 180.0f},
        {"cap open left", {{1, 1}, {0, 1}}, {1, 1}, BlockShape::Cap, 270.0f},
        {"corner up right", {{1, 1}, {1, 2}, {2, 1}}, {1, 1}, BlockShape::Corner, 0.0f},
        {"corner down right", {{1, 1}, {1, 0}, {2, 1}}, {1, 1}, BlockShape::Corner, 90.0f},
        {"corner down left", {{1, 1}, {1, 0}, {0, 1}}, {1, 1}, BlockShape::Corner, 180.0f},
        {"corner up left", {{1, 1}, {1, 2}, {0, 1}}, {1, 1}, BlockShape::Corner, 270.0f},
        {"straight across", {{0, 1}, {1, 1}, {2, 1}}, {1, 1}, BlockShape::Cross, 0.0f},
        {"straight along", {{1, 0}, {1, 1}, {1, 2}}, {1, 1}, BlockShape::Cross, 0.0f},
        {"three neighbours", {{1, 1}, {0, 1}, {2, 1}, {1, 2}}, {1, 1}, BlockShape::Cross, 0.0f},
        {"four neighbours", {{1, 1}, {0, 1}, {2, 1}, {1, 2}, {1, 0}}, {1, 1}, BlockShape::Cross, 0.0f},
        {"diagonal is no neighbour", {{1, 1}, {2, 2}}, {1, 1}, BlockShape::Single, 0.0f},
    };
    for (const ShapeCase& c : cases) {
        EXPECT_EQ(BlockShapeRule::Shape(c.cells, c.cell), c.shape) << c.name;
        EXPECT_FLOAT_EQ(BlockShapeRule::Rotation(c.cells, c.cell), c.rotation) << c.name;
    }
}

class PieceControllerTest : public BoardPlayFixture {};

// A piece reads as one shape: towards a neighbour of its own piece every block's flat top runs to the
// shared cell edge, where the neighbour's begins; towards anything else it stops short, keeping the
// seam that tells pieces apart. Cases: a straight bar (its middle a Cross), an L, a T, and a single
// touching the bar's end.
TEST_F(PieceControllerTest, BlocksOfAPieceMeetWithoutASeamAndPiecesKeepTheirs) {
    Open(6, 6);
    level.blocks = {Piece(1, PuzzleColor::Red, {{0, 0}, {1, 0}, {2, 0}}),
                    Piece(2, PuzzleColor::Red, {{3, 0}}),
                    Piece(3, PuzzleColor::Blue, {{0, 2}, {0, 3}, {1, 3}}),
                    Piece(4, PuzzleColor::Blue, {{3, 2}, {4, 2}, {5, 2}, {4, 3}})};
    Build();
    ASSERT_EQ(grid->activePieces.size(), 4u);
    const float topY = BoardModels::blockTop;
    for (PieceController* piece : grid->activePieces) {
        const std::vector<CellCoord>& cells = piece->BlockData().positions;
        for (BlockController* block : piece->BlockViews()) {
            const CellCoord c = block->GridPos();
            const glm::vec3 centre = grid->GridToWorldPosition(c);
            const engine::MeshRenderer* r = block->meshRenderer.get();
            ASSERT_NE(r, nullptr);
            // How far the flat top reaches from the cell's centre along grid right, left, up, down.
            float reach[4] = {0, 0, 0, 0};
            const glm::mat4 m = block->object().localToWorld();
            for (const engine::Vertex& v : r->mesh->vertices) {
                // Vertices off the top plane or with a tilted normal belong to sides or edges and
                // would blur the measurement.
                if (std::abs(v.position.y - topY) > 1e-4f || v.normal.y < 0.99f)
                    continue;
                // The block's turn is part of this matrix, so a Cap turned by 90 degrees is still
                // measured in grid directions; world z runs along grid y.
                const glm::vec3 w = glm::vec3(m * glm::vec4(v.position, 1.0f)) - centre;
                reach[0] = std::max(reach[0], w.x);
                reach[1] = std::max(reach[1], -w.x);
                reach[2] = std::max(reach[2], w.z);
                reach[3] = std::max(reach[3], -w.z);
            }
            const CellCoord steps[4] = {{1, 0}, {-1, 0}, {0, 1}, {0, -1}};
            for (int k = 0; k < 4; ++k) {
                const CellCoord n{c.x + steps[k].x, c.y + steps[k].y};
                // Searches the piece's own cells and ignores colour, so the red single at (3, 0)
                // does not count as joined to the red bar ending at (2, 0).
                const bool joined = std::find(cells.begin(), cells.end(), n) != cells.end();
                SCOPED_TRACE(::testing::Message() << "piece " << piece->BlockData().blockID << " cell " << c.x
                                                  << "," << c.y << " side " << k);
                // Half a cell is 0.5, so joined tops meet; less than 0.47 on both sides leaves
                // more than 0.06 between two pieces.
                if (joined)
                    EXPECT_NEAR(reach[k], 0.5f, 1e-3f);
                else
                    EXPECT_LT(reach[k], 0.47f);
            }
        }
    }
}

// Block j belongs to the j-th cell of the record. In the third piece (0, 3) has one neighbour
// below and is a Cap at 180, (0, 2) has neighbours above and to the right and is a Corner at 0,
// and (1, 2) has one on its left and is a Cap at 270.
TEST_F(PieceControllerTest, BuildsOneTurnedBlockPerCellInRecordOrder) {
    Open(4, 4);
    level.blocks = {Piece(1, PuzzleColor::Red, {{0, 0}, {1, 0}}), Piece(2, PuzzleColor::Blue, {{3, 3}}),
                    Piece(3, PuzzleColor::Red, {{0, 3}, {0, 2}, {1, 2}})};
    Build();
    ASSERT_EQ(grid->activePieces.size(), 3u);

    struct Expect {
        const char* model;
        float yaw;
    };
    const std::vector<std::vector<Expect>> expected = {
        {{"CapBlock", 90.0f}, {"CapBlock", 270.0f}},                          // two cells side by side
        {{"SingleBlock", 0.0f}},                                              // one cell
        {{"CapBlock", 180.0f}, {"CornerBlock", 0.0f}, {"CapBlock", 270.0f}},  // an L, bend at (0, 2)
    };
    for (std::size_t i = 0; i < expected.size(); ++i) {
        PieceController* piece = grid->activePieces[i];
        const auto& cells = level.blocks[i].positions;
        ASSERT_EQ(piece->BlockViews().size(), expected[i].size());
        for (std::size_t j = 0; j < cells.size(); ++j) {
            BlockController* block = piece->BlockViews()[j];
            EXPECT_EQ(block->object().name(), expected[i][j].model) << i << "," << j;
            EXPECT_NEAR(Yaw(block->object()), expected[i][j].yaw, 1e-3) << i << "," << j;
            EXPECT_EQ(block->GridPos(), cells[j]);
            EXPECT_EQ(block->object().parent(), &piece->object());
            const glm::vec3 centre = grid->GridToWorldPosition(cells[j]);
            EXPECT_NEAR(glm::distance(block->object().position(), glm::vec3(centre.x, 0.25f, centre.z)), 0.0f,
                        1e-5);
        }
    }
}

// Three blocks with four cups each give 12. Cup k stands at position k of its block's list, and
// GetAllCups starts with the first block's first cup.
TEST_F(PieceControllerTest, EveryBlockCarriesFourColouredCupsAndCountsThem) {
    Open(3, 3);
    level.blocks = {Piece(1, PuzzleColor::Red, {{0, 0}, {1, 0}, {1, 1}})};
    Build();
    EXPECT_EQ(play->TotalCupCount(), 12);
    EXPECT_EQ(play->CurrentCupCount(), 12);

    PieceController* piece = OnlyPiece();
    for (BlockController* block : piece->BlockViews()) {
        EXPECT_EQ(block->meshRenderer->color(), kRed);
        ASSERT_EQ(block->Cups().size(), 4u);
        for (std::size_t k = 0; k < 4; ++k) {
            CupController* cup = block->Cups()[k].get();
            EXPECT_EQ(cup->object().parent(), &block->object());
            EXPECT_EQ(cup->object().localPosition(), block->listCupPos[k]);
            EXPECT_TRUE(cup->object().activeInHierarchy());
            EXPECT_EQ(cup->meshRenderer->color(), kRed);
        }
    }
    EXPECT_EQ(piece->GetAllCups().size(), 12u);
    EXPECT_EQ(piece->GetAllCups().front(), piece->BlockViews()[0]->Cups()[0].get());
}

TEST_F(PieceControllerTest, RebuildDiscardsTheOldBlocksAndFreesTheirCups) {
    Open(3, 3);
    level.blocks = {Piece(1, PuzzleColor::Red, {{0, 0}, {1, 0}})};
    Build();
    PieceController* piece = OnlyPiece();
    const std::vector<CupController*> oldCups = piece->GetAllCups();
    piece->OnInit(Piece(1, PuzzleColor::Blue, {{2, 2}}), grid);
    world.frame();

    EXPECT_EQ(piece->object().childCount(), 1u);  // the old blocks left the piece
    // The new block takes four of the freed cups back from the pool; the others stay free.
    EXPECT_EQ(pools->listCupController.Count(), 8u);
    BlockController* block = piece->BlockViews().front();
    for (CupController* cup : oldCups) {
        const bool reused = cup->object().parent() == &block->object();
        EXPECT_EQ(cup->object().activeSelf(), reused);
        EXPECT_TRUE(reused || cup->object().parent() == nullptr);
    }
    // The freed cups stay in the total: 8 from the first build plus 4 from the second.
    EXPECT_EQ(play->TotalCupCount(), 12);

    // Putting the piece away has to clear its blocks and its cells as well as hide it.
    piece->OnDespawn();
    EXPECT_FALSE(piece->object().activeSelf());
    EXPECT_TRUE(piece->BlockViews().empty());
    EXPECT_TRUE(piece->CurrentGridPositions().empty());
}

// A rebuild makes no objects: the blocks go back to their pools and come out again as fresh blocks
// of the new build, whatever their last build left on them.
TEST_F(PieceControllerTest, RebuildsTakeTheBlocksBackFromTheirPoolsAsNew) {
    Open(3, 3);
    // Each block gets a different state, so a leftover of any of the three would show after the
    // rebuild.
    BlockData red = Piece(1, PuzzleColor::Red, {{0, 0}, {1, 0}, {2, 0}});
    red.SetCellState({0, 0}, BlockState::Frozen);
    red.SetCellState({1, 0}, BlockState::Decay);
    red.SetCellState({2, 0}, BlockState::Locked);
    level.blocks = {red};
    Build();
    world.frame();
    // Copied, since the second build replaces the list that BlockViews returns.
    std::vector<BlockController*> first = OnlyPiece()->BlockViews();
    first[1]->BlockDecayed();
    ASSERT_TRUE(first[1]->BurnedOut());
    const std::size_t objects = world->objectCount();

    // The same three cells in reverse order: the shapes are again two Caps and a Cross, so the
    // blocks of the first build are enough and the object count may not rise.
    level.blocks = {Piece(1, PuzzleColor::Blue, {{2, 0}, {1, 0}, {0, 0}})};
    Build();
    world.frame();
    EXPECT_EQ(world->objectCount(), objects);
    const std::vector<BlockController*>& again = OnlyPiece()->BlockViews();
    ASSERT_EQ(again.size(), 3u);
    for (BlockController* b : again) {
        EXPECT_NE(std::find(first.begin(), first.end(), b), first.end()) << "a block of the first build";
        EXPECT_EQ(b->BlockState(), BlockState::None);
        EXPECT_FALSE(b->BurnedOut());
        EXPECT_FALSE(b->FrozenState()->object().activeSelf());
        EXPECT_FALSE(b->DecayState()->object().activeSelf());
        EXPECT_FALSE(b->LockedState()->IsShown());
        EXPECT_EQ(b->Cups().size(), 4u);
        EXPECT_EQ(b->object().parent(), &OnlyPiece()->object());
    }
    // A pooled block is either loose or in use; an inactive one must not be left hanging under a
    // piece.
    for (const auto& pool : pools->listBlockController)
        for (const auto& item : pool.Items())
            EXPECT_TRUE(item->object().parent() == nullptr || item->object().activeSelf());
}

// One locked cell is enough to lock the whole piece, and the lock does not spread to the other
// piece of the same colour.
TEST_F(PieceControllerTest, LockedBlockLocksThePiece) {
    Open(3, 3);
    BlockData locked = Piece(1, PuzzleColor::Red, {{0, 0}, {1, 0}});
    locked.SetCellState({1, 0}, BlockState::Locked);
    level.blocks = {locked, Piece(2, PuzzleColor::Red, {{2, 2}})};
    Build();
    EXPECT_TRUE(grid->activePieces[0]->IsLocked());
    EXPECT_EQ(grid->activePieces[0]->BlockViews()[1]->BlockState(), BlockState::Locked);
    EXPECT_FALSE(grid->activePieces[1]->IsLocked());
}

// ---- Drag

class PieceDragTest : public BoardPlayFixture {
  protected:
    PieceController* piece = nullptr;
    // Running pointer position. Move adds travel to it, so it has to start at the point handed to
    // TryPickUpPiece.
    glm::vec3 pointer{0.0f};

    // A 4 x 4 board, a hole at (3, 3), another piece at (3, 0), the dragged one-cell piece at `at`.
    void Start(CellCoord at) {
        // The board is rebuilt on each call, which lets a test loop over cases without travel or
        // cells left from the one before. A failed assertion in here ends this helper alone; the
        // test body goes on.
        Open(4, 4, {{3, 3}});
        level.blocks = {Piece(1, PuzzleColor::Red, {at}), Piece(2, PuzzleColor::Blue, {{3, 0}})};
        Build();
        pointer = grid->GridToWorldPosition(at) + glm::vec3(0.0f, 1.0f, 0.0f);
        piece = grid->TryPickUpPiece(grid->GetCellAt(at), pointer);
        ASSERT_EQ(piece, grid->activePieces[0]);
    }
    // One call stands for one frame of dragging. No world frame runs, so the cell logic is checked
    // apart from the smooth follow movement.
    void Move(float dx, float dz) {
        pointer += glm::vec3(dx, 0.0f, dz);
        piece->OnDragging(pointer);
    }
    CellCoord Cell() const { return piece->CurrentGridPositions().front(); }
};

struct DragCase {
    const char* name;
    CellCoord start;
    std::vector<glm::vec2> moves;  // pointer travel per frame (x, z)
    CellCoord end;
    float travelX, travelZ;  // left over after the last move
};

// Travel adds up with its sign on each axis, and from 0.3 on the larger axis steps one cell, x
// winning a tie. So 0.29 + 0.02 = 0.31 steps and sets x to 0 instead of keeping 0.01, and a jump
// of 2.5 still gives one cell. The other axis keeps its travel: (0.5, 0.5) steps in x and leaves z
// at 0.5. Moves of 0.2, -0.2 and 0.2 sum to 0.2, so the piece stays.
TEST_F(PieceDragTest, TravelBecomesWholeCellSteps) {
    // Pointer positions are float sums, so a move of exactly 0.3 may arrive as slightly less; the
    // two exact cases demand a step all the same.
    const std::vector<DragCase> cases = {
        {"below the threshold", {1, 1}, {{0.29f, 0.0f}}, {1, 1}, 0.29f, 0.0f},
        {"reaching it steps and resets x", {1, 1}, {{0.29f, 0.0f}, {0.02f, 0.0f}}, {2, 1}, 0.0f, 0.0f},
        {"exactly 0.3 cells along x steps", {1, 1}, {{0.3f, 0.0f}}, {2, 1}, 0.0f, 0.0f},
        {"exactly 0.3 cells along z steps", {1, 1}, {{0.0f, -0.3f}}, {1, 0}, 0.0f, 0.0f},
        {"tie goes to x", {1, 1}, {{0.5f, 0.5f}}, {2, 1}, 0.0f, 0.5f},
        {"larger z wins", {1, 1}, {{0.3f, -0.4f}}, {1, 0}, 0.3f, 0.0f},
        {"left", {1, 1}, {{-0.35f, 0.1f}}, {0, 1}, 0.0f, 0.1f},
        {"up", {1, 1}, {{0.0f, 0.31f}}, {1, 2}, 0.0f, 0.0f},
        {"one step per frame", {0, 1}, {{2.5f, 0.0f}}, {1, 1}, 0.0f, 0.0f},
        {"one step each frame", {0, 1}, {{0.35f, 0.0f}, {0.35f, 0.0f}}, {2, 1}, 0.0f, 0.0f},
        {"back and forth cancels", {1, 1}, {{0.2f, 0.0f}, {-0.2f, 0.0f}, {0.2f, 0.0f}}, {1, 1}, 0.2f, 0.0f},
    };
    for (const DragCase& c : cases) {
        Start(c.start);
        for (glm::vec2 m : c.moves)
            Move(m.x, m.y);
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Cell(), c.end) << c.name;
        EXPECT_EQ(piece->BlockViews().front()->GridPos(), c.end) << c.name;
        EXPECT_NEAR(piece->accumulatedX, c.travelX, 1e-5) << c.name;
        EXPECT_NEAR(piece->accumulatedZ, c.travelZ, 1e-5) << c.name;
    }
}

TEST_F(PieceDragTest, RefusedStepsLoseTheirTravelButKeepTheOtherAxis) {
    struct Blocked {
        const char* name;
        CellCoord start;
        glm::vec2 push;      // towards the obstacle, per frame
        glm::vec2 aside;     // travel on the other axis, per frame
        CellCoord sideways;  // where the kept travel finally takes the piece
    };
    const std::vector<Blocked> cases = {
        {"wall", {0, 1}, {-0.4f, 0.0f}, {0.0f, 0.16f}, {0, 2}},
        {"hole", {3, 2}, {0.0f, 0.4f}, {-0.16f, 0.0f}, {2, 2}},
        {"other piece", {2, 0}, {0.4f, 0.0f}, {0.0f, 0.16f}, {2, 1}},
    };
    for (const Blocked& c : cases) {
        SCOPED_TRACE(c.name);
        Start(c.start);
        // Each frame pushes 0.4 at the obstacle and adds 0.16 sideways. Even on the second frame
        // 0.4 beats the saved 0.32, so the blocked axis is tried and refused both times. Its
        // travel drops to 0 while the side travel stays and passes 0.3.
        for (int i = 0; i < 2; ++i) {
            Move(c.push.x + c.aside.x, c.push.y + c.aside.y);
            EXPECT_EQ(Cell(), c.start) << c.name << " push " << i;
            const float pushed = c.push.x != 0.0f ? piece->accumulatedX : piece->accumulatedZ;
            EXPECT_FLOAT_EQ(pushed, 0.0f) << c.name;  // the refused step's travel is gone
        }
        const float kept = c.push.x != 0.0f ? piece->accumulatedZ : piece->accumulatedX;
        EXPECT_NEAR(std::fabs(kept), 0.32f, 1e-5) << c.name;
        Move(0.0f, 0.0f);  // no new travel: the kept side travel now wins
        EXPECT_EQ(Cell(), c.sideways) << c.name;
    }
}

TEST_F(PieceDragTest, LiftsAtPickUpFollowsAndSettlesOnTheNewCells) {
    Start({1, 1});
    const float restY = piece->gridY;
    EXPECT_FLOAT_EQ(piece->visualPivot.y, restY + 0.25f);
    EXPECT_EQ(PieceAt({1, 1}), nullptr);  // its cells are free while it is held

    // Follow: one frame closes lerpSpeed x frame time of the gap.
    const glm::vec3 before = piece->object().position();
    world.frame();
    // The step is a fixed share of the remaining gap, so the piece moves quickly at first and
    // slower later; hence the 2 s wait before the resting height is compared.
    const float rate = piece->lerpSpeed * static_cast<float>(world.frameTime());
    EXPECT_NEAR(piece->object().position().y, before.y + (piece->visualPivot.y - before.y) * rate, 1e-5);
    world.seconds(2.0);
    EXPECT_NEAR(piece->object().position().y, restY + 0.25f, 1e-4);

    // 0.5 in z is past the threshold and gives one step from (1, 1) to (1, 2). The pivot goes to
    // the cell's centre, not to the pointer.
    Move(0.0f, 0.5f);
    const glm::vec3 target = grid->GridToWorldPosition({1, 2});
    EXPECT_NEAR(piece->visualPivot.x, target.x, 1e-5);
    EXPECT_NEAR(piece->visualPivot.z, target.z, 1e-5);
    piece->OnDragEnd();
    world.seconds(2.0);
    EXPECT_NEAR(glm::distance(piece->object().position(), glm::vec3(target.x, restY, target.z)), 0.0f, 1e-4);
    EXPECT_EQ(PieceAt({1, 2}), piece);
    EXPECT_EQ(PieceAt({1, 1}), nullptr);
}

TEST_F(PieceDragTest, ATwoCellPieceStepsAsOne) {
    Open(4, 3);
    level.blocks = {Piece(1, PuzzleColor::Red, {{0, 1}, {1, 1}})};
    Build();
    // The first step moves onto (1, 1), a cell this piece itself covered; it is free because
    // pick-up takes the piece's cells off the grid. Steps depend on travel since pick-up, so
    // another start point would do as long as pointer matches it.
    piece = grid->TryPickUpPiece(grid->GetCellAt({0, 1}), glm::vec3(0.0f));
    pointer = glm::vec3(0.0f);
    Move(0.6f, 0.0f);
    EXPECT_EQ(piece->CurrentGridPositions(), (std::vector<CellCoord>{{1, 1}, {2, 1}}));
    EXPECT_EQ(piece->BlockViews()[0]->GridPos(), (CellCoord{1, 1}));
    EXPECT_EQ(piece->BlockViews()[1]->GridPos(), (CellCoord{2, 1}));
    Move(0.6f, 0.0f);
    Move(0.6f, 0.0f);  // (3, 1) is the last column: the step to (4, 1) is refused
    EXPECT_EQ(piece->CurrentGridPositions(), (std::vector<CellCoord>{{2, 1}, {3, 1}}));
}

// ---- Animations

class PieceAnimationTest : public BoardPlayFixture {
  protected:
    PieceController* piece = nullptr;
    void SetUp() override {
        Open(3, 3);
        level.blocks = {Piece(1, PuzzleColor::Red, {{1, 1}})};
        level.minCoinReward = 4;
        level.maxCoinReward = 6;
        // Hands over the level with its coin range of 4 to 6, the range the exit test expects for
        // the reward.
        play->SetLevelData(level);
        Build();
        piece = OnlyPiece();
    }
};

TEST_F(PieceAnimationTest, BounceSquashesAfterItsDelayAndEndsOnTheOldScale) {
    const double dt = world.frameTime();
    // A scale of 2 instead of 1 shows that the bounce works relative to the scale it finds: 0.8 *
    // 2 = 1.6 at the lowest.
    piece->object().setLocalScale(glm::vec3(2.0f));
    piece->startRoutine(piece->CRJuicyBounce(0.5f));
    double t = 0.0, squashedAt = -1.0;
    float lowest = 2.0f;
    while (t < 1.0) {
        world.frame();
        t += dt;
        const glm::vec3 s = piece->object().localScale();
        if (t < 0.5 - 1e-9) {
            EXPECT_EQ(s, glm::vec3(2.0f)) << t;
        }
        EXPECT_NEAR(s.x, s.z, 1e-6);
        if (s.y < lowest - 1e-6f)
            lowest = s.y, squashedAt = t;
    }
    EXPECT_NEAR(lowest, 1.6f, 1e-5);  // (1.2, 0.8, 1.2) of the scale at the deepest point
    // 0.5 s of delay plus 0.15 s down to the deepest squash.
    EXPECT_NEAR(squashedAt, 0.65, 2 * dt);
    EXPECT_EQ(piece->object().localScale(), glm::vec3(2.0f));
}

// The timeline is a rise of 3 units until 0.4 s, shrinking to nothing at that height until 0.6 s,
// then one coin burst at the top and the piece put away.
TEST_F(PieceAnimationTest, ExitRisesShrinksRewardsAndPutsThePieceAway) {
    const double dt = world.frameTime();
    std::vector<std::pair<glm::vec3, int>> bursts;
    double burstAt = -1.0, t = 0.0;
    play->onCreateCoinEffect = [&](const glm::vec3& p, int amount) {
        bursts.emplace_back(p, amount);
        burstAt = t;
    };
    world.seconds(1.0);  // settled
    const glm::vec3 start = piece->object().position();

    piece->OnDeactive();
    EXPECT_TRUE(piece->isDisable);
    float lowest = 1.0f, highest = start.y;
    while (t < 1.0) {
        world.frame();
        t += dt;
        lowest = std::min(lowest, piece->object().localScale().y);
        highest = std::max(highest, piece->object().position().y);
        // Two frames are cut from both ends, since the exact frame in which the rise or the
        // shrinking ends can shift a little.
        if (t > 0.4 + 2 * dt && t < 0.6 - 2 * dt) {  // shrinking at the top
            EXPECT_FLOAT_EQ(piece->object().position().y, start.y + 3.0f);
        }
    }
    EXPECT_NEAR(lowest, 0.0f, 1e-5);
    EXPECT_FLOAT_EQ(highest, start.y + 3.0f);

    ASSERT_EQ(bursts.size(), 1u);
    EXPECT_NEAR(burstAt, 0.6, 3 * dt);
    EXPECT_NEAR(glm::distance(bursts[0].first, start + glm::vec3(0.0f, 3.0f, 0.0f)), 0.0f, 1e-4);
    EXPECT_GE(bursts[0].second, 4);
    EXPECT_LE(bursts[0].second, 6);
    EXPECT_FALSE(piece->object().activeSelf());
    // Scale and position are back at their start values while the piece is inactive, so its next
    // use does not begin shrunk or raised.
    EXPECT_EQ(piece->object().localScale(), glm::vec3(1.0f));
    EXPECT_EQ(piece->object().position(), start);
}

TEST_F(PieceAnimationTest, ShakeTremblesForAboutTenSecondsThenStandsStill) {
    BlockController* block = piece->BlockViews().front();
    const glm::vec3 q = block->object().localPosition();
    block->Shake(1.0f);
    world.seconds(1.0);
    bool moved = false;
    for (int i = 0; i < 30; ++i) {
        world.frame();
        // Measured in local space, so movement of the piece itself would not be taken for
        // trembling. The offset is sideways only and stays within 0.1 of the resting place.
        const glm::vec3 d = block->object().localPosition() - q;
        moved = moved || glm::length(d) > 1e-4f;
        EXPECT_FLOAT_EQ(d.y, 0.0f);
        EXPECT_LE(std::hypot(d.x, d.z), 0.1f + 1e-5f);
    }
    EXPECT_TRUE(moved);
    // With the first second and the 30 frames this lies beyond 11 s, after the shake has ended.
    // The block has to be back at q exactly, and the further frame shows that it stays there.
    world.seconds(10.0);
    EXPECT_EQ(block->object().localPosition(), q);
    world.frame();
    EXPECT_EQ(block->object().localPosition(), q);
}

TEST_F(PieceAnimationTest, ASphereCastFromTheCameraFindsTheTappedBlock) {
    engine::Object* eye = world->createObject("Camera");
    auto* camera = eye->addComponent<engine::Camera>();
    eye->setPosition({0.0f, 10.0f, -6.0f});
    eye->setEulerAngles({60.0f, 0.0f, 0.0f});
    BlockController* block = piece->BlockViews().front();
    // The offsets of 0.4 stay inside the half cell of 0.5, so taps off the block's centre must
    // find it too.
    for (glm::vec3 offset : {glm::vec3(0.0f), glm::vec3(0.4f, 0.0f, 0.0f), glm::vec3(0.0f, 0.0f, -0.4f)}) {
        // Projecting the point to the screen and casting back through that pixel follows the way
        // of a real tap, so the ray passes the wanted point whatever the camera's tilt.
        const glm::vec3 screen = camera->worldToScreenPoint(block->object().position() + offset);
        const auto hit = engine::physics::sphereCast(
            world.world(), camera->screenPointToRay({screen.x, screen.y}), 0.3f, 100.0f);
        ASSERT_TRUE(hit);
        EXPECT_EQ(hit->collider->object().getComponent<BlockController>(), block);
    }
}

}  // namespace
}  // namespace Quillory
