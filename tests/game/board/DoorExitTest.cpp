/*
 * Plays small boards frame by frame and checks how a piece leaves through a door of its colour:
 * its cups launch one after another, hop onto the door's path, and the piece goes once the last
 * hop is done. The exit tests set the level's doors and blocks, call Build, then Drop, which
 * starts an exit that later frames carry on. Frame and Frames add each step to a shared clock, so
 * launch, leaving and finishing times can be compared. The later groups fly one cup along a
 * hand-made path, time a door's arrows, and check path choice and door templates.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <map>
#include <set>

#include <glm/geometric.hpp>

#include "engine/render/MeshRenderer.h"

#include "engine/core/Log.h"
#include "engine/core/Prefab.h"
#include "game/board/BoardComponents.h"
#include "game/board/BoardPlayFixture.h"

namespace Quillory {
namespace {

using testing::BoardPlayFixture;
using testing::Piece;

// A 5 x 3 board with a red door on the left border at (0, 1).
class DoorExitTest : public BoardPlayFixture {
  protected:
    // Counts the notices from CheckDoorInteraction; one drop is expected to give exactly one,
    // whether or not the piece leaves.
    int callbacks = 0;
    int finished = 0;
    double finishedAt = -1.0;
    // Seconds played through Frame. Stepping the world directly leaves it behind, so code that
    // compares times has to go through Frame or Frames.
    double t = 0.0;

    void SetUp() override {
        Open(5, 3);
        level.doors = {DoorData({0, 1}, PuzzleColor::Red)};
        // The hook stores the clock as it stands before the running frame is added, because Frame
        // advances t after world.frame returns. That is one reason the checks on finishedAt allow
        // a frame of slack.
        play->onAllPiecesFinished = [this] {
            ++finished;
            finishedAt = t;
        };
        play->StartGame();  // the attempt is being played
    }
    void Frame() {
        world.frame();
        t += world.frameTime();
    }
    void Frames(double seconds) {
        // The end is relative to the current clock, so calls can follow one another. The 1e-9 in
        // the loop absorbs rounding in the summed frame times, which could otherwise cost one
        // frame too many.
        const double end = t + seconds;
        while (t < end - 1e-9)
            Frame();
    }
    // Runs the door check for the piece where it stands, without a drag. It returns as soon as the
    // exit has started, so the callback may still be due in a later frame.
    void Drop(PieceController* piece) {
        grid->CheckDoorInteraction(piece, [this] { ++callbacks; });
    }
    // A launched cup is taken off its block, so the parent tells whether it has left. A cup with
    // no parent counts as gone, and so does one that has finished its path and is inactive.
    static bool OnItsBlock(const CupController* cup) {
        const engine::Object* parent = cup->object().parent();
        return parent && parent->getComponent<BlockController>();
    }
};

TEST_F(DoorExitTest, NoExitWithoutADoorOfThePieceColourUnderIt) {
    // Both doors have a piece colour on the board, but the red piece stands on the blue door and
    // the blue piece on none, so colour and place are each refused on their own.
    level.doors.push_back(DoorData({4, 1}, PuzzleColor::Blue));
    level.blocks = {Piece(1, PuzzleColor::Red, {{3, 1}, {4, 1}}),    // its cell is on the blue door
                    Piece(2, PuzzleColor::Blue, {{1, 0}, {2, 0}})};  // on no door
    Build();
    // Walks a copy of the list, because a piece that leaves is taken out of activePieces and would
    // upset the loop.
    for (PieceController* piece : std::vector<PieceController*>(grid->activePieces)) {
        const int before = callbacks;
        Drop(piece);
        EXPECT_EQ(callbacks, before + 1);  // at once
        EXPECT_FALSE(play->StopControl());
        Frames(1.0);
        for (CupController* cup : piece->GetAllCups())
            EXPECT_TRUE(OnItsBlock(cup));
        EXPECT_FALSE(piece->isDisable);
    }
    // A null piece still gets its notice: two pieces and this call make three.
    Drop(nullptr);
    EXPECT_EQ(callbacks, 3);
}

TEST_F(DoorExitTest, CupsLeaveNearestFirstAndThePieceAfterTheLastHop) {
    // Three cells with four cups each give the twelve cups expected below.
    level.blocks = {Piece(1, PuzzleColor::Red, {{0, 1}, {1, 1}, {2, 1}})};
    Build();
    PieceController* piece = OnlyPiece();
    const std::vector<CupController*> cups = piece->GetAllCups();
    ASSERT_EQ(cups.size(), 12u);
    const glm::vec3 door = grid->activeDoors.front()->object().position();
    // Distances are taken before the drop, since the cups' positions change as soon as they fly.
    std::map<CupController*, float> startDistance;
    for (CupController* cup : cups)
        startDistance[cup] = glm::distance(cup->object().position(), door);

    std::vector<std::pair<CupController*, double>> launches;
    double leftAt = -1.0;
    // Notes the time at which each cup is first seen off its block, and the time the piece is
    // first disabled. It looks once per frame, so a time can be late by up to one frame.
    auto watch = [&] {
        for (CupController* cup : cups)
            if (!OnItsBlock(cup) && std::none_of(launches.begin(), launches.end(),
                                                 [cup](const auto& l) { return l.first == cup; }))
                launches.emplace_back(cup, t);
        if (piece->isDisable && leftAt < 0.0)
            leftAt = t;
    };
    Drop(piece);
    // Looks once before any frame has run; without this the first cup would be noted a frame late
    // instead of at 0.
    watch();
    EXPECT_TRUE(play->StopControl());
    while (t < 4.0) {
        Frame();
        watch();
    }

    const double dt = world.frameTime();
    ASSERT_EQ(launches.size(), 12u);
    EXPECT_EQ(launches.front().second, 0.0);  // the first cup leaves with the drop
    for (std::size_t i = 1; i < launches.size(); ++i) {
        const double gap = launches[i].second - launches[i - 1].second;
        // A launch falls on the first frame at or after its 0.1 s, so a gap may be longer than 0.1
        // by up to one frame, but not shorter.
        EXPECT_GE(gap, 0.1 - 1e-9) << i;
        EXPECT_LE(gap, 0.1 + dt + 1e-9) << i;
        // The small slack lets cups that are equally far from the door, such as a mirrored pair,
        // leave in either order despite rounding.
        EXPECT_LE(startDistance[launches[i - 1].first], startDistance[launches[i].first] + 1e-5f) << i;
    }
    // The hop takes 21 frames; the piece leaves once the last cup has made it.
    const double lastHop = launches.back().second + 21 * dt;
    EXPECT_GE(leftAt, lastHop - 1e-9);
    EXPECT_LE(leftAt, lastHop + dt + 1e-9);
    EXPECT_TRUE(grid->activePieces.empty());
    EXPECT_EQ(PieceAt({0, 1}), nullptr);
    // The last piece ends the level a second later, then the callback.
    EXPECT_EQ(finished, 1);
    // Centred one frame above a second with one frame either way, this accepts a delay from 1.0 s
    // to 1.0 s plus two frames.
    EXPECT_NEAR(finishedAt - leftAt, 1.0 + dt, dt + 1e-9);
    EXPECT_EQ(callbacks, 1);
    // Control stays stopped here, unlike in the test where another piece is left on the board.
    EXPECT_TRUE(play->StopControl());
    for (CupController* cup : cups)
        EXPECT_FALSE(cup->object().activeSelf());  // every cup reached the end of its path
}

// Whether the segment from a to b crosses the triangle (p, q, r).
bool Crosses(glm::vec3 a, glm::vec3 b, glm::vec3 p, glm::vec3 q, glm::vec3 r) {
    // Solves a + t * d = p + u * e1 + v * e2 for u, v and t with cross products, the usual ray and
    // triangle test.
    const glm::vec3 d = b - a, e1 = q - p, e2 = r - p, h = glm::cross(d, e2);
    // A determinant near zero means that the segment runs parallel to the triangle or the triangle
    // has no area. Both count as no crossing, which also avoids dividing by zero.
    const float det = glm::dot(e1, h);
    if (std::abs(det) < 1e-9f)
        return false;
    const glm::vec3 s = a - p;
    const float u = glm::dot(s, h) / det;
    const glm::vec3 k = glm::cross(s, e1);
    const float v = glm::dot(d, k) / det, t = glm::dot(e2, k) / det;
    // The conditions on u and v keep the point inside the triangle, and t from 0 to 1 keeps it
    // between a and b rather than anywhere on the line. Touching an edge or an end counts as
    // crossing.
    return u >= 0.0f && v >= 0.0f && u + v <= 1.0f && t >= 0.0f && t <= 1.0f;
}

// The cups of a piece standing on its door and beside it, along the edge and inwards, hop out over
// the door's sign and between its posts: no point of a cup's outline passes through the door's
// model from one frame to the next.
TEST_F(DoorExitTest, LeavingCupsHopClearOfTheDoorFrame) {
    // Three cells lie along the door's edge and two more reach inwards, so cups come at the door
    // from both sides as well as straight on. Five cells make twenty cups.
    level.blocks = {Piece(1, PuzzleColor::Red, {{0, 0}, {0, 1}, {0, 2}, {1, 1}, {2, 1}})};
    Build();
    const DoorController* door = grid->activeDoors.front();
    const auto* model = door->object().getComponent<engine::MeshRenderer>();
    ASSERT_TRUE(model && model->mesh);
    // Each three points in a row form one triangle, because they are stored in the order of the
    // mesh's indices.
    std::vector<glm::vec3> frame;  // the door's triangles in the world, and their bounds
    glm::vec3 lo(1e9f), hi(-1e9f);
    for (std::uint32_t i : model->mesh->indices) {
        frame.push_back(door->object().transformPoint(model->mesh->vertices[i].position));
        lo = glm::min(lo, frame.back());
        hi = glm::max(hi, frame.back());
    }
    const std::vector<CupController*> cups = OnlyPiece()->GetAllCups();
    ASSERT_EQ(cups.size(), 20u);
    // A cup is round: its foot's and its rim's circles, eight points each, stand for its outline.
    const engine::Mesh& cupMesh = *cups.front()->object().getComponent<engine::MeshRenderer>()->mesh;
    const float foot = cupMesh.boundsMin().y, rim = cupMesh.boundsMax().y;
    float footRadius = 0.0f, rimRadius = 0.0f;
    // Finds both radii from the mesh: vertices within 0.01 of the lowest point belong to the foot,
    // and all higher ones to the rim, so the rim radius is the widest point anywhere above the
    // foot.
    for (const engine::Vertex& v : cupMesh.vertices) {
        const float r = glm::length(glm::vec2(v.position.x, v.position.z));
        float& radius = v.position.y < foot + 0.01f ? footRadius : rimRadius;
        radius = std::max(radius, r);
    }
    // Returns sixteen world points, a foot and a rim point every 45 degrees. The order is fixed,
    // so index c means the same point of the cup in two different frames.
    auto corners = [&](const CupController* cup) {
        std::vector<glm::vec3> out;
        for (int k = 0; k < 8; ++k) {
            const float a = static_cast<float>(k) * 3.14159265f / 4.0f;
            for (const auto& [r, y] : {std::pair{footRadius, foot}, std::pair{rimRadius, rim}})
                out.push_back(cup->object().transformPoint({r * std::cos(a), y, r * std::sin(a)}));
        }
        return out;
    };
    // The outline of each cup as last seen. Taken before the drop, it gives the first hop frame a
    // starting point to be measured from.
    std::map<const CupController*, std::vector<glm::vec3>> before;
    for (const CupController* cup : cups)
        before[cup] = corners(cup);
    Drop(OnlyPiece());
    int hops = 0;
    while (t < 4.0) {
        Frame();
        for (const CupController* cup : cups) {
            // Cups still on their block keep their outline from before the drop, and cups at the
            // end of their path are inactive and need no more checks.
            if (OnItsBlock(cup) || !cup->object().activeSelf())
                continue;
            const std::vector<glm::vec3> now = corners(cup);
            ++hops;
            for (std::size_t c = 0; c < now.size(); ++c) {
                // The box around this point's move in one frame. If it misses the door's bounds on
                // any axis, no triangle can be hit, and the long loop over the triangles is
                // skipped.
                const glm::vec3 a = glm::min(before[cup][c], now[c]), b = glm::max(before[cup][c], now[c]);
                if (glm::any(glm::lessThan(b, lo)) || glm::any(glm::greaterThan(a, hi)))
                    continue;  // nowhere near the door
                for (std::size_t i = 0; i + 2 < frame.size(); i += 3)
                    ASSERT_FALSE(Crosses(before[cup][c], now[c], frame[i], frame[i + 1], frame[i + 2]))
                        << "a cup passed through the door at " << t << " s";
            }
            // The next segment starts where this one ended, so the checked segments join into one
            // unbroken track and a fast cup cannot jump over a thin part between two frames.
            before[cup] = now;
        }
    }
    // Twenty cups with 21 frames of hop each make 420 sightings, and the flight along the path
    // adds more. A lower count would mean that some crossings went unchecked.
    EXPECT_GT(hops, 20 * 21) << "every cup was watched through its hop";
    EXPECT_TRUE(grid->activePieces.empty());
}

TEST_F(DoorExitTest, ControlReturnsWhenOtherPiecesAreLeft) {
    // The blue piece stands on no door and stays, so the level is not over when the red one has
    // gone.
    level.blocks = {Piece(1, PuzzleColor::Red, {{0, 1}}), Piece(2, PuzzleColor::Blue, {{4, 2}})};
    Build();
    Drop(grid->activePieces.front());
    Frames(1.0);
    EXPECT_EQ(callbacks, 1);
    EXPECT_FALSE(play->StopControl());
    EXPECT_EQ(finished, 0);
    ASSERT_EQ(grid->activePieces.size(), 1u);
    EXPECT_EQ(grid->activePieces.front()->BlockData().blockID, 2);
}

TEST_F(DoorExitTest, FrozenBlocksKeepTheirCupsAndThePiece) {
    BlockData data = Piece(1, PuzzleColor::Red, {{0, 1}, {1, 1}, {2, 1}});
    // The middle block is frozen and the last one decays, so the cups of the first and third
    // blocks can leave while the piece as a whole has to stay.
    data.SetCellState({1, 1}, BlockState::Frozen);
    data.SetCellState({2, 1}, BlockState::Decay);
    level.blocks = {data};
    Build();
    PieceController* piece = OnlyPiece();
    // Block views are read in the order of the cells given above: index 1 is {1, 1} and index 2 is
    // {2, 1}.
    BlockController* frozen = piece->BlockViews()[1];
    BlockController* decaying = piece->BlockViews()[2];
    decaying->ReInitDecay(12.5f);

    Drop(piece);
    // The countdown is held from the drop itself, before any frame runs, and released once the
    // exit is over.
    EXPECT_TRUE(decaying->DecayStopped());
    Frames(0.5);
    EXPECT_TRUE(decaying->DecayStopped());  // while cups still leave
    EXPECT_EQ(callbacks, 0);
    Frames(1.5);

    int left = 0;
    for (CupController* cup : piece->GetAllCups())
        left += OnItsBlock(cup) ? 0 : 1;
    // Two blocks that are not frozen, with four cups each.
    EXPECT_EQ(left, 8);
    for (const auto& cup : frozen->Cups())
        EXPECT_TRUE(OnItsBlock(cup.get()));
    EXPECT_EQ(callbacks, 1);
    EXPECT_FALSE(play->StopControl());
    EXPECT_FALSE(piece->isDisable);
    EXPECT_EQ(grid->activePieces.size(), 1u);
    EXPECT_EQ(PieceAt({1, 1}), piece);
    EXPECT_FALSE(decaying->DecayStopped());
    // Two seconds have been played since the drop, and none of them has been taken from the time
    // left.
    EXPECT_FLOAT_EQ(decaying->DecayTimeLeft(), 12.5f);
    EXPECT_EQ(finished, 0);
}

TEST_F(DoorExitTest, AWaitingPieceFreedWhileItsEarlierCupsStillFlyLeavesWithoutThem) {
    BlockData data = Piece(1, PuzzleColor::Red, {{0, 1}, {1, 1}});
    // The frozen second block keeps the piece on the board after the first drop, so that it can be
    // dropped again.
    data.SetCellState({1, 1}, BlockState::Frozen);
    level.blocks = {data};
    Build();
    PieceController* piece = OnlyPiece();
    BlockController* frozen = piece->BlockViews()[1];
    Drop(piece);
    // The free block's cups have hopped (control is back) and are still on their way out.
    while (play->StopControl() && t < 3.0)
        Frame();
    // The notice for the first drop comes when the hops are done, not when the cups reach the end
    // of their paths; the second drop relies on that gap.
    ASSERT_EQ(callbacks, 1);
    // Counts the cups that are off their block and still active. At least one must be in the air,
    // or the second drop would not test what it is meant to.
    int flying = 0;
    for (CupController* cup : piece->GetAllCups())
        flying += !OnItsBlock(cup) && cup->object().activeSelf() ? 1 : 0;
    ASSERT_GT(flying, 0);

    frozen->DisableFrozenState();
    Drop(piece);  // as the hammer does
    Frames(4.0);
    // One notice for each drop. The cups still in flight from the first must neither hold the
    // piece back nor add a notice of their own.
    EXPECT_EQ(callbacks, 2);
    EXPECT_TRUE(grid->activePieces.empty());
    EXPECT_EQ(finished, 1);
}

TEST_F(DoorExitTest, AnAllFrozenPieceStillCallsBack) {
    BlockData data = Piece(1, PuzzleColor::Red, {{0, 1}, {1, 1}});
    // With both blocks frozen no cup can launch, so there is no last hop to wait for; the notice
    // still has to come, here within 0.05 s.
    data.SetCellState({0, 1}, BlockState::Frozen);
    data.SetCellState({1, 1}, BlockState::Frozen);
    level.blocks = {data};
    Build();
    PieceController* piece = OnlyPiece();
    Drop(piece);
    Frames(0.05);
    EXPECT_EQ(callbacks, 1);
    EXPECT_FALSE(play->StopControl());
    for (CupController* cup : piece->GetAllCups())
        EXPECT_TRUE(OnItsBlock(cup));
    EXPECT_FALSE(piece->isDisable);
}

// Two door records on one cell: the first one of the level decides which colour leaves there.
TEST_F(DoorExitTest, TheFirstDoorRecordOfACellDecides) {
    struct Case {
        PuzzleColor first, second, piece;
        bool leaves;
    };
    // Both orders of the two colours are tried with both piece colours, so neither a fixed
    // preference for one colour nor the last record winning could pass.
    const Case cases[] = {
        {PuzzleColor::Red, PuzzleColor::Blue, PuzzleColor::Red, true},
        {PuzzleColor::Red, PuzzleColor::Blue, PuzzleColor::Blue, false},
        {PuzzleColor::Blue, PuzzleColor::Red, PuzzleColor::Blue, true},
        {PuzzleColor::Blue, PuzzleColor::Red, PuzzleColor::Red, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message()
                     << "doors " << static_cast<int>(c.first) << ", " << static_cast<int>(c.second)
                     << "; piece " << static_cast<int>(c.piece));
        level.doors = {DoorData({0, 1}, c.first), DoorData({0, 1}, c.second)};
        // The second piece is not on a door and stays, so the level does not end when the first
        // one leaves.
        level.blocks = {Piece(1, c.piece, {{0, 1}, {1, 1}}), Piece(2, PuzzleColor::Red, {{4, 0}})};
        Build();
        PieceController* piece = PieceAt({0, 1});
        ASSERT_NE(piece, nullptr);
        // The counter lives in the fixture and would otherwise carry over from the case before.
        callbacks = 0;
        Drop(piece);
        EXPECT_EQ(callbacks, c.leaves ? 0 : 1);  // without an exit, the notice comes at once
        Frames(3.0);
        EXPECT_EQ(callbacks, 1);
        // Eight cups launch within about 0.7 s and then hop, so three seconds are enough for the
        // piece to be gone.
        EXPECT_EQ(piece->isDisable, c.leaves);
    }
}

TEST_F(DoorExitTest, APieceOnTwoOfItsDoorsLeavesOnceThroughTheFirst) {
    level.doors = {DoorData({0, 1}, PuzzleColor::Red), DoorData({0, 2}, PuzzleColor::Red)};
    // The piece lists {0, 2} first while the level lists the door at {0, 1} first, so the test
    // shows that the order of the piece's cells decides.
    level.blocks = {Piece(1, PuzzleColor::Red, {{0, 2}, {0, 1}})};
    Build();
    PieceController* piece = OnlyPiece();
    DoorController* first = grid->activeDoors[1];  // the door of the piece's first cell
    ASSERT_EQ(first->GridPosition(), (CellCoord{0, 2}));
    const glm::vec3 firstDoorPoint = first->PathPoints().front()->position();
    const std::vector<CupController*> cups = piece->GetAllCups();
    Drop(piece);
    // Steps the world directly, so t does not count these frames. That does no harm here, as the
    // later Frames call measures from the current t.
    world.frames(20);  // the first cup has hopped onto the first point of its door's path
    EXPECT_TRUE(std::any_of(cups.begin(), cups.end(), [&](CupController* c) {
        return glm::distance(c->object().position(), firstDoorPoint) < 1e-4f;
    }));
    Frames(3.0);
    EXPECT_EQ(callbacks, 1);
    EXPECT_EQ(finished, 1);
}

TEST_F(DoorExitTest, ADraggedPieceDroppedOnItsDoorLeavesAndFreesItsCellsAtOnce) {
    level.blocks = {Piece(1, PuzzleColor::Red, {{2, 1}}), Piece(2, PuzzleColor::Blue, {{1, 2}})};
    Build();
    PieceController* other = grid->activePieces[1];
    glm::vec3 pointer = grid->GridToWorldPosition({2, 1});
    PieceController* piece = grid->TryPickUpPiece(grid->GetCellAt({2, 1}), pointer);
    ASSERT_NE(piece, nullptr);
    // Two steps of 0.5 take the pointer 1.0 to the left; the check after the drag makes sure that
    // the piece has landed on the door's cell {0, 1}.
    for (int i = 0; i < 2; ++i) {
        pointer.x -= 0.5f;
        piece->OnDragging(pointer);
        Frame();
    }
    piece->OnDragEnd();
    EXPECT_EQ(PieceAt({0, 1}), piece);
    Drop(piece);

    // Set when another piece could be placed on the door's cell while the leaving piece is
    // disabled but still visible. If no such frame occurs it stays false and the test fails.
    bool freedWhileLeaving = false;
    while (t < 3.0) {
        Frame();
        if (piece->isDisable && piece->object().activeSelf())
            freedWhileLeaving = freedWhileLeaving || grid->CanPlacePiece(other, {{0, 1}});
    }
    EXPECT_TRUE(freedWhileLeaving);  // the exit animation does not hold the cell
    EXPECT_FALSE(piece->object().activeSelf());
    EXPECT_EQ(callbacks, 1);
    EXPECT_EQ(grid->activePieces, std::vector<PieceController*>{other});
}

// ---- Cup flight

class CupFlightTest : public BoardPlayFixture {
  protected:
    CupController* cup = nullptr;
    // References rather than plain pointers, as one test destroys a point and leaves its entry in
    // the list.
    std::vector<engine::Ref<engine::Object>> path;
    int notices = 0;

    void SetUp() override {
        cup = CupController::BuildTemplate(world.world());
        engine::Object* block = world->createObject("Block");
        cup->object().setParent(block, false);
        // The cup starts away from its block's origin, so a launch that lost the world position
        // when leaving the parent would show.
        cup->object().setLocalPosition({1.0f, 0.0f, 0.0f});
        for (glm::vec3 p :
             {glm::vec3(1.0f, 0.0f, 4.0f), glm::vec3(1.0f, 0.0f, 6.0f), glm::vec3(4.0f, 0.0f, 6.0f)}) {
            engine::Object* o = world->createObject("Point");
            o->setPosition(p);
            path.emplace_back(o);
        }
    }
    void Launch() {
        cup->OnInit(path, [this] { ++notices; });
    }
};

TEST_F(CupFlightTest, HopsInTwentyOneFramesThenFollowsTheLegsAtItsSpeed) {
    const glm::vec3 s{1.0f, 0.0f, 0.0f};
    const glm::vec3 p0{1.0f, 0.0f, 4.0f};
    // The control point is the middle of the hop raised by 2, here (1, 2, 2). The curve reaches
    // half that height: at j = 10 the cup is at (1, 1, 2).
    const glm::vec3 m = (s + p0) * 0.5f + glm::vec3(0.0f, 2.0f, 0.0f);
    Launch();
    EXPECT_EQ(cup->object().parent(), nullptr);
    EXPECT_EQ(cup->object().position(), s);
    // Frame j puts the cup at j / 20 of the curve, so frame 20 lands on the first path point.
    // Frame 21 gives the notice and already moves on along the next leg.
    for (int j = 1; j <= 20; ++j) {
        world.frame();
        const glm::vec3 expected = CupController::CalculateQuadraticBezierPoint(j / 20.0f, s, m, p0);
        EXPECT_NEAR(glm::distance(cup->object().position(), expected), 0.0f, 1e-5) << j;
        EXPECT_EQ(notices, 0);
    }
    EXPECT_NEAR(cup->object().position().y, 0.0f, 1e-5);
    world.frame();
    EXPECT_EQ(notices, 1);
    // Straight on at moveSpeed x frame time per frame.
    const float step = cup->moveSpeed * static_cast<float>(world.frameTime());
    EXPECT_NEAR(glm::distance(cup->object().position(), p0), step, 1e-4);

    // The cup is still on the leg to the point before this one, so it has to end at the new place
    // and not at the one known at launch.
    path[2]->setPosition({5.0f, 0.0f, 6.0f});  // read when its leg starts
    world.seconds(2.0);
    EXPECT_FALSE(cup->object().activeSelf());
    // An exact comparison: the cup ends on the point itself, with no overshoot from its last step.
    EXPECT_EQ(cup->object().position(), glm::vec3(5.0f, 0.0f, 6.0f));
    EXPECT_EQ(notices, 1);
}

TEST_F(CupFlightTest, AbsentPointsAreSkippedAndAnEmptyPathEndsAtOnce) {
    // With the middle point gone, the cup flies from the first point straight to the third.
    path[1]->destroy();
    Launch();
    world.seconds(2.0);
    EXPECT_FALSE(cup->object().activeSelf());
    EXPECT_EQ(cup->object().position(), glm::vec3(4.0f, 0.0f, 6.0f));

    CupController* idle = CupController::BuildTemplate(world.world());
    // An empty path gives no notice and leaves the cup active, so a caller that waits for the
    // notice must pass at least one point.
    idle->OnInit({}, [this] { ++notices; });
    world.seconds(1.0);
    EXPECT_EQ(notices, 1);  // only the first cup's
    EXPECT_TRUE(idle->object().activeSelf());
}

// ---- Doors

class DoorTest : public BoardPlayFixture {
  protected:
    // Short frames keep the tolerance of two frames at about 0.017 s, well below the 0.125 s
    // between the closest events checked.
    explicit DoorTest() : BoardPlayFixture(1.0 / 120.0) {}
};

TEST_F(DoorTest, ArrowsLightBottomToTopThenGoDarkTogether) {
    Open(3, 3);
    level.doors = {DoorData({1, 2}, PuzzleColor::Blue)};
    Build();
    DoorController* door = grid->activeDoors.front();
    EXPECT_EQ(door->doorRenderer->color(), testing::kBlue);
    const std::array<engine::SpriteRenderer*, 3> arrows{door->bottomArrow.get(), door->centerArrow.get(),
                                                        door->topArrow.get()};
    for (auto* a : arrows)
        EXPECT_EQ(a->color.w, 0.0f);

    // Times at which each arrow turns fully lit, one entry per cycle. Only the change from not lit
    // to lit is noted, so an arrow that stays lit adds nothing.
    std::vector<std::vector<double>> litAt(3);
    std::vector<double> darkAt;
    std::array<bool, 3> lit{};
    double t = 0.0;
    while (t < 1.6) {
        world.frame();
        t += world.frameTime();
        for (std::size_t i = 0; i < 3; ++i) {
            const bool now = arrows[i]->color.w >= 1.0f;
            if (now && !lit[i])
                litAt[i].push_back(t);
            lit[i] = now;
        }
        const bool allDark =
            std::all_of(arrows.begin(), arrows.end(), [](auto* a) { return a->color.w == 0.0f; });
        // Notes one dark time per cycle: after the first entry, the next waits until the top arrow
        // has been lit again. The first all-dark frame is taken as it comes, so the bottom arrow
        // must be brightening from the first frame on.
        if (allDark && (darkAt.empty() || darkAt.size() < litAt[2].size()))
            darkAt.push_back(t);
    }
    const double tol = 2 * world.frameTime();
    ASSERT_GE(litAt[0].size(), 2u);
    // The arrows follow each other by 0.225 s, go dark 0.125 s after the last one, and the whole
    // cycle repeats after 0.75 s.
    EXPECT_NEAR(litAt[0][0], 0.1, tol);
    EXPECT_NEAR(litAt[1][0], 0.325, tol);
    EXPECT_NEAR(litAt[2][0], 0.55, tol);
    ASSERT_FALSE(darkAt.empty());
    EXPECT_NEAR(darkAt[0], 0.675, tol);
    EXPECT_NEAR(litAt[0][1], 0.85, tol);  // and again
}

TEST_F(DoorTest, EachBuildShowsOneDrawnPathAndTakesItsPoints) {
    Open(3, 3);
    level.doors = {DoorData({0, 1}, PuzzleColor::Red)};
    // A fixed seed makes the 24 draws the same on each run, so the check that all four paths turn
    // up cannot fail by chance.
    world->random().seed(7);
    std::set<int> seen;
    for (int i = 0; i < 24; ++i) {
        Build();
        DoorController* door = grid->activeDoors.front();
        const std::array<engine::Object*, 4> paths{door->path_0.get(), door->path_1.get(), door->path_2.get(),
                                                   door->path_3.get()};
        const std::array<const DoorController::Path*, 4> points{&door->pathPoints_0, &door->pathPoints_1,
                                                                &door->pathPoints_2, &door->pathPoints_3};
        // The cast turns a negative index into a huge number, so the one upper bound below rejects
        // both kinds of bad index before it is used.
        const auto k = static_cast<std::size_t>(door->PathIndex());
        ASSERT_LT(k, 4u);
        seen.insert(door->PathIndex());
        for (std::size_t p = 0; p < 4; ++p)
            EXPECT_EQ(paths[p]->activeSelf(), p == k);
        EXPECT_EQ(door->PathPoints(), *points[k]);
        // The path turns with the door: the left door sends its cups out towards -x.
        EXPECT_LT(door->PathPoints().back()->position().x, door->object().position().x - 1.0f);
    }
    EXPECT_EQ(seen.size(), 4u);
}

TEST(DoorTemplateTest, ATemplateWithAnEmptyPathIsRefused) {
    // The prefab names its component by a string, so the board's types have to be registered
    // before it can be made.
    RegisterBoardComponents();
    engine::testing::SteppedWorld world;
    // Builds a door template with paths 0, 1 and 3 filled in; the argument becomes path 2, and
    // null leaves that key out altogether.
    auto prefab = [](nlohmann::ordered_json third) {
        nlohmann::ordered_json door = {{"type", "DoorController"},
                                       {"pathPoints_0", {{0, 0, 1}}},
                                       {"pathPoints_1", {{0, 0, 1}, {0, 0, 2}}},
                                       {"pathPoints_3", {{1, 0, 1}}}};
        if (!third.is_null())
            door["pathPoints_2"] = third;
        return nlohmann::ordered_json{{"name", "Door"}, {"components", {door}}};
    };
    // Three ways to have no usable path: the key missing, an empty list, and a point with two
    // coordinates instead of three. The error has to name the field at fault.
    for (const auto& bad :
         {nlohmann::ordered_json(), nlohmann::ordered_json::array(), nlohmann::ordered_json{{0, 1}}}) {
        std::string error;
        EXPECT_EQ(engine::prefab::instantiate(world.world(), prefab(bad), nullptr, "Door.json", error),
                  nullptr);
        EXPECT_NE(error.find("pathPoints_2"), std::string::npos) << error;
    }

    std::string error;
    engine::Object* made = engine::prefab::instantiate(world.world(), prefab({{2, 0, 1}, {2, 0, 3}}), nullptr,
                                                       "Door.json", error);
    ASSERT_NE(made, nullptr) << error;
    // The door is turned after it was made, so the points have to follow it. The second point, (2,
    // 0, 3) in the door's space, ends up at (3, 0, -2) in the world.
    made->setEulerAngles({0.0f, 90.0f, 0.0f});
    auto* door = made->getComponent<DoorController>();
    ASSERT_EQ(door->pathPoints_2.size(), 2u);
    EXPECT_EQ(door->pathPoints_1.size(), 2u);
    // Points are relative to the door: turned 90 degrees, local +z points along world +x.
    EXPECT_NEAR(glm::distance(door->pathPoints_2[1]->position(), glm::vec3(3.0f, 0.0f, -2.0f)), 0.0f, 1e-5);
}

}  // namespace
}  // namespace Quillory
