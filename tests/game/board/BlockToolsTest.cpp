/*
 * Uses the hammer, key and cooler on a board through the grid's tap handlers and checks when each
 * one acts, what it changes and what it reports. A tap on a matching block brings out a pooled
 * tool object that acts after a fixed delay, while any other tap is answered at once with false.
 * The fixture keeps its own clock t, which moves with Frame() and Frames(), so timed tests must
 * step through these. Later tests cover a piece waiting at its door, a board rebuilt in mid-swing
 * and a block already burned out.
 */
#include <gtest/gtest.h>

#include <glm/geometric.hpp>
#include <glm/gtc/quaternion.hpp>

#include <cmath>
#include <string>
#include <vector>

#include "game/board/CoolerController.h"
#include "game/board/DecayStateController.h"
#include "game/board/FrozenStateController.h"
#include "game/board/HammerController.h"
#include "game/board/KeyController.h"
#include "game/board/LockedStateController.h"
#include "game/board/ToolFixture.h"

namespace Quillory {
namespace {

using testing::Piece;
using testing::ToolFixture;

// A new tool needs a case in Info, Use, ActiveTool and FreshTool, and a row in both test suites
// below.
enum class Tool { Hammer, Key, Cooler };

struct ToolInfo {
    const char* name;
    BlockState removes;
    double actsAt;  // seconds after the tap
};

// The one table of acting times for the shared test, which checks 0.05 s to either side; a change
// to a tool's animation length has to be followed here.
ToolInfo Info(Tool tool) {
    switch (tool) {
        case Tool::Hammer:
            return {"Hammer", BlockState::Frozen, 0.65};
        case Tool::Key:
            return {"Key", BlockState::Locked, 1.9};
        case Tool::Cooler:
            return {"Cooler", BlockState::Decay, 1.65};
    }
    // Reached only with a value outside the enum; the record it returns removes nothing.
    return {"", BlockState::None, 0.0};
}

bool Shown(const engine::Component* view) {
    return view && view->object().activeSelf();
}

// A 7 x 5 board with a red door on the left border at (0, 2); the attempt is being played.
class BlockToolsTest : public ToolFixture {
  protected:
    int finished = 0;
    double finishedAt = -1.0;
    // Seconds stepped since the fixture was made. It does not restart with Board(), so tests
    // measure differences or note the time of the tap.
    double t = 0.0;
    Report report;
    double reportedAt = -1.0;

    void Board(std::vector<BlockData> pieces) {
        Open(7, 5);
        level.doors = {DoorData({0, 2}, PuzzleColor::Red)};
        level.blocks = std::move(pieces);
        Build();
        // Records how often and when the level is decided. The time is the clock before the
        // current frame is added, because the hook runs inside world.frame().
        play->onAllPiecesFinished = [this] {
            ++finished;
            finishedAt = t;
        };
        play->StartGame();
    }
    // A red piece on (3, 1) and (4, 1) whose first block has the state, and a blue piece elsewhere.
    void StateBoard(BlockState state) {
        // Both blocks belong to one piece, so a locked first block locks the second one too, while
        // the tools still have to hit the block that has the state.
        BlockData red = Piece(1, PuzzleColor::Red, {{3, 1}, {4, 1}});
        if (state != BlockState::None)
            red.SetCellState({3, 1}, state);
        Board({red, Piece(2, PuzzleColor::Blue, {{5, 3}})});
    }
    void Use(Tool tool, glm::vec2 screenPos) {
        // Passes the answer on to the report, which counts the calls; tests can then tell a single
        // answer from a repeated one.
        auto done = [this](bool used) {
            report.callback()(used);
            reportedAt = t;
        };
        switch (tool) {
            case Tool::Hammer:
                grid->HandleHammer(screenPos, done);
                break;
            case Tool::Key:
                grid->HandleKey(screenPos, done);
                break;
            case Tool::Cooler:
                grid->HandleCooler(screenPos, done);
                break;
        }
    }
    // The tool's object now in use, if any.
    engine::Object* ActiveTool(Tool tool) {
        // A generic lambda, as the three pools hold different controller types. Pooled objects
        // stay in the list when put away, so the active flag tells which one is in use.
        auto active = [](const auto& pool) -> engine::Object* {
            for (const auto& item : pool.Items())
                if (item && item->object().activeSelf())
                    return &item->object();
            return nullptr;
        };
        switch (tool) {
            case Tool::Hammer:
                return active(pools->listHammerController);
            case Tool::Key:
                return active(pools->listKeyController);
            case Tool::Cooler:
                return active(pools->listCoolerController);
        }
        return nullptr;
    }
    // A tool object as its template builds it.
    engine::Object* FreshTool(Tool tool) {
        switch (tool) {
            case Tool::Hammer:
                return &HammerController::BuildTemplate(world.world())->object();
            case Tool::Key:
                return &KeyController::BuildTemplate(world.world())->object();
            case Tool::Cooler:
                return &CoolerController::BuildTemplate(world.world())->object();
        }
        return nullptr;
    }
    // The world moves first and the clock after it, so callbacks fired within the frame see the
    // earlier time.
    void Frame() {
        world.frame();
        t += world.frameTime();
    }
    void Frames(double seconds) {
        const double end = t + seconds;
        // The small margin absorbs rounding in the summed frame times; without it, a sum that ends
        // a hair short of the goal would cost one frame more. At 60 frames a second, Frames(0.1)
        // is 6 frames.
        while (t < end - 1e-9)
            Frame();
    }
    int CupsOnBlocks(PieceController* piece) {
        // A cup counts while it is active and still a child of its own block. One that has hopped
        // off has another parent and is left out, even if it is still visible.
        int n = 0;
        for (BlockController* b : piece->BlockViews())
            for (const auto& cup : b->Cups())
                n += cup && cup->object().activeSelf() && cup->object().parent() == &b->object() ? 1 : 0;
        return n;
    }
};

class ToolOnItsStateTest : public BlockToolsTest, public ::testing::WithParamInterface<Tool> {};

TEST_P(ToolOnItsStateTest, RemovesTheStateAtItsActingMomentAndReportsUsed) {
    const Tool tool = GetParam();
    const ToolInfo info = Info(tool);
    StateBoard(info.removes);
    BlockController* block = BlockAt({3, 1});
    Use(tool, ScreenOf(block));
    engine::Object* object = ActiveTool(tool);
    ASSERT_NE(object, nullptr);
    EXPECT_EQ(object->position(), block->object().position());
    // The rest pose comes from a newly built tool, because the one in use may already have been
    // moved by its animation.
    const engine::Object* fresh = FreshTool(tool);
    const glm::vec3 bodyRest = fresh->child(0)->localPosition();
    const glm::quat bodyTurn = fresh->child(0)->localRotation();

    // Stops just short of the acting moment and then steps just past it: for the hammer, 0.60 s
    // with the ice still whole and 0.70 s with it gone.
    Frames(info.actsAt - 0.05);
    EXPECT_EQ(block->BlockState(), info.removes);
    EXPECT_FALSE(report.used);
    Frames(0.1);
    EXPECT_EQ(block->BlockState(), BlockState::None);
    EXPECT_EQ(report.used, true);
    EXPECT_EQ(report.calls, 1);
    EXPECT_FALSE(Shown(block->LockedState()));
    EXPECT_FALSE(Shown(block->FrozenState()));
    EXPECT_FALSE(Shown(block->DecayState()));
    // The tool is put away with its moving part where it stood.
    EXPECT_EQ(ActiveTool(tool), nullptr);
    // The pooled object is handed out again, so a part left in its final pose would start the next
    // use from the wrong place.
    EXPECT_FALSE(object->activeSelf());
    EXPECT_LT(glm::length(object->child(0)->localPosition() - bodyRest), 1e-5f);
    // A quaternion and its negative describe the same turn, hence the absolute value: close to 1
    // means the same rotation.
    EXPECT_GT(std::abs(glm::dot(object->child(0)->localRotation(), bodyTurn)), 1.0f - 1e-5f);
    if (tool == Tool::Hammer) {
        EXPECT_EQ(Plays(sound->HammerSmash()), 1);
    } else if (tool == Tool::Key) {
        EXPECT_EQ(EffectPlays(EffectKind::LockedUnlock), 1);
        EXPECT_FALSE(PieceAt({3, 1})->IsLocked());
    } else {
        EXPECT_FALSE(block->DecayState()->CountdownRunning());
    }
}

// Test names may hold only letters, digits and underscores, and must be unique within the suite.
std::string ToolName(const ::testing::TestParamInfo<Tool>& info) {
    return Info(info.param).name;
}

INSTANTIATE_TEST_SUITE_P(Tools, ToolOnItsStateTest, ::testing::Values(Tool::Hammer, Tool::Key, Tool::Cooler),
                         ToolName);

struct WrongTarget {
    Tool tool;
    BlockState state;  // the tapped block's state
    bool onFloor;      // the tap misses every block
};

class WrongTargetTest : public BlockToolsTest, public ::testing::WithParamInterface<WrongTarget> {};

TEST_P(WrongTargetTest, ReportsNotUsedAtOnceAndChangesNothing) {
    const WrongTarget c = GetParam();
    StateBoard(c.state);
    BlockController* block = BlockAt({3, 1});
    // Cell (1, 3) is empty on this board: the pieces stand on (3, 1), (4, 1) and (5, 3).
    Use(c.tool, c.onFloor ? ScreenOfCell({1, 3}) : ScreenOf(block));
    // Checked before any frame is stepped, so the refusal has to come from within the tap handler
    // itself.
    EXPECT_EQ(report.used, false);
    EXPECT_EQ(report.calls, 1);
    EXPECT_EQ(ActiveTool(c.tool), nullptr);
    // Longer than the slowest tool, the key with 1.9 s, so a late action or a second report would
    // show.
    Frames(2.5);
    EXPECT_EQ(report.calls, 1);
    EXPECT_EQ(block->BlockState(), c.state);
    EXPECT_EQ(Plays(sound->HammerSmash()), 0);
}

std::string WrongTargetName(const ::testing::TestParamInfo<WrongTarget>& info) {
    // Indexed by the numeric value of BlockState, so the order must follow the enum, and a new
    // state used in the rows below needs its name here. A hammer on a locked block gives
    // HammerOnLocked; a miss gives HammerOnTheFloor.
    static const char* const states[] = {"None", "Locked", "Frozen", "Decay"};
    return std::string(Info(info.param.tool).name) + "On" +
           (info.param.onFloor ? "TheFloor" : states[static_cast<int>(info.param.state)]);
}

// Each tool gets two states it cannot remove and one tap on the floor. The floor rows use the very
// state the tool does remove, so the miss alone is the reason for the refusal.
INSTANTIATE_TEST_SUITE_P(Taps, WrongTargetTest,
                         ::testing::Values(WrongTarget{Tool::Hammer, BlockState::Locked, false},
                                           WrongTarget{Tool::Hammer, BlockState::None, false},
                                           WrongTarget{Tool::Hammer, BlockState::Frozen, true},
                                           WrongTarget{Tool::Key, BlockState::Frozen, false},
                                           WrongTarget{Tool::Key, BlockState::Decay, false},
                                           WrongTarget{Tool::Key, BlockState::Locked, true},
                                           WrongTarget{Tool::Cooler, BlockState::Locked, false},
                                           WrongTarget{Tool::Cooler, BlockState::None, false},
                                           WrongTarget{Tool::Cooler, BlockState::Decay, true}),
                         WrongTargetName);

// A red piece of two blocks with a frozen one, standing on the red door with the frozen cups left.
class HammerAtTheDoorTest : public BlockToolsTest {
  protected:
    PieceController* waiting = nullptr;

    void Wait(std::vector<BlockData> others) {
        BlockData red = Piece(1, PuzzleColor::Red, {{0, 2}, {1, 2}});
        red.SetCellState({1, 2}, BlockState::Frozen);
        // Red goes in front of the others, so that it is the first active piece after the build.
        others.insert(others.begin(), red);
        Board(std::move(others));
        waiting = grid->activePieces.front();
        int exits = 0;
        // Lets out the four cups of the free block at (0, 2). The frozen block keeps its own, so
        // the piece stays on the board although the exit callback has run.
        grid->CheckDoorInteraction(waiting, [&exits] { ++exits; });
        Frames(2.0);
        // A failed ASSERT leaves this helper but not the test that called it, so the first failure
        // in the log is the one to read.
        ASSERT_EQ(exits, 1);
        ASSERT_EQ(CupsOnBlocks(waiting), 4);  // the frozen block's
        ASSERT_EQ(grid->activePieces.front(), waiting);
    }
};

TEST_F(HammerAtTheDoorTest, BreakingTheIceLetsTheWaitingPieceExitAndReportsAfterIt) {
    Wait({Piece(2, PuzzleColor::Blue, {{5, 3}})});
    const double tap = t;
    Use(Tool::Hammer, ScreenOf(BlockAt({1, 2})));
    // 0.6 s is just before the blow at 0.65 s, and the next 0.1 s takes the clock past it.
    Frames(0.6);
    EXPECT_EQ(CupsOnBlocks(waiting), 4);
    Frames(0.1);
    EXPECT_EQ(Plays(sound->FrozenBreak()), 1);
    EXPECT_LT(CupsOnBlocks(waiting), 4);  // the cups leave at once
    // With a piece at its door the report waits for the exit instead of coming with the blow, so
    // the time is not fixed; 10 s is the limit.
    while (report.calls == 0 && t < tap + 10.0)
        Frame();
    EXPECT_EQ(report.used, true);
    EXPECT_EQ(CupsOnBlocks(waiting), 0);
    EXPECT_TRUE(waiting->isDisable);
    EXPECT_EQ(grid->activePieces.size(), 1u);
    EXPECT_EQ(PieceAt({0, 2}), nullptr);
    EXPECT_FALSE(play->stopControl);
    // The blue piece is still on the board, so even with time to spare the level must not be
    // decided.
    Frames(2.0);
    EXPECT_EQ(finished, 0);
}

TEST_F(HammerAtTheDoorTest, WhenItWasTheLastPieceTheLevelIsDecidedOneSecondAfterItsLastCupHopped) {
    Wait({});
    Use(Tool::Hammer, ScreenOf(BlockAt({1, 2})));
    Frames(0.65);
    double lastHop = -1.0;
    std::vector<engine::Ref<CupController>> cups;
    for (const auto& cup : BlockAt({1, 2})->Cups())
        cups.push_back(cup);
    while (report.calls == 0 && t < 10.0) {
        Frame();
        // Noted once, on the first frame after which the piece is seen disabled.
        if (lastHop < 0.0 && waiting->isDisable)
            lastHop = t;  // the piece starts leaving when its last cup has hopped
    }
    EXPECT_EQ(report.used, true);
    EXPECT_EQ(finished, 1);
    // lastHop is read after the clock has moved and finishedAt before it, which alone can make a
    // difference of one frame; the tolerance of one and a half frames covers it.
    EXPECT_NEAR(finishedAt - lastHop, 1.0, 1.5 / 60.0);
    EXPECT_TRUE(grid->activePieces.empty());
}

TEST_F(BlockToolsTest, TheHammerOnAPieceAwayFromItsDoorOnlyBreaksTheIce) {
    StateBoard(BlockState::Frozen);
    Use(Tool::Hammer, ScreenOf(BlockAt({3, 1})));
    Frames(0.7);
    EXPECT_EQ(report.used, true);
    // Two blocks with four cups each: nothing has left, since the piece does not stand at the
    // door.
    EXPECT_EQ(CupsOnBlocks(PieceAt({3, 1})), 8);
    EXPECT_EQ(grid->activePieces.size(), 2u);
}

// The board is built again while the hammer swings: the block it aimed at now serves the new build,
// whose ice the blow must leave alone.
TEST_F(BlockToolsTest, AToolStillSwingingWhenTheBoardIsBuiltAgainSparesTheNewBlocks) {
    StateBoard(BlockState::Frozen);
    BlockController* aimed = BlockAt({3, 1});
    Use(Tool::Hammer, ScreenOf(aimed));
    Frames(0.1);
    // Builds from the same level data, so the new block at (3, 1) is frozen again while the hammer
    // is still on its way.
    Build();
    // Without the same block being reused, the checks below would pass for the wrong reason, so
    // this has to hold first.
    ASSERT_EQ(BlockAt({3, 1}), aimed) << "the pool hands the same block out again";
    ASSERT_EQ(aimed->BlockState(), BlockState::Frozen);
    // Brings the swing to 0.8 s, past the blow at 0.65 s.
    Frames(0.7);
    EXPECT_EQ(aimed->BlockState(), BlockState::Frozen);
    EXPECT_TRUE(aimed->FrozenState()->object().activeSelf());
}

TEST_F(BlockToolsTest, TheKeyOpensALockedPieceOnItsDoorWithoutADoorTest) {
    BlockData red = Piece(1, PuzzleColor::Red, {{0, 2}, {1, 2}});
    red.SetCellState({1, 2}, BlockState::Locked);
    Board({red, Piece(2, PuzzleColor::Blue, {{5, 3}})});
    PieceController* piece = PieceAt({0, 2});
    Use(Tool::Key, ScreenOf(BlockAt({1, 2})));
    // The key acts at 1.9 s; the further 3 s would be enough for cups to start leaving if a door
    // check followed, as it does with the hammer.
    Frames(1.9 + 3.0);
    EXPECT_EQ(report.used, true);
    EXPECT_EQ(BlockAt({1, 2})->BlockState(), BlockState::None);
    EXPECT_FALSE(piece->IsLocked());
    // Opened where it stands: it leaves only when the player drops it on the door again.
    EXPECT_EQ(CupsOnBlocks(piece), 8);
    EXPECT_FALSE(piece->isDisable);
    EXPECT_EQ(grid->activePieces.size(), 2u);
    EXPECT_EQ(Plays(sound->CupJumpOut()), 0);
}

TEST_F(BlockToolsTest, TheCoolerOnABurnedOutBlockIsUsedAndChangesNothing) {
    BlockData red = Piece(1, PuzzleColor::Red, {{3, 1}, {4, 1}});
    red.SetCellState({3, 1}, BlockState::Decay);
    red.SetCellDecayTime({3, 1}, 1.0f);
    Board({red});
    BlockController* block = BlockAt({3, 1});
    // Past the 1 s decay time: the cups are burned and the view is hidden, but the state is still
    // Decay, which is why the cooler accepts the block.
    Frames(1.1);
    ASSERT_FALSE(Shown(block->DecayState()));  // burned
    const std::int32_t cups = play->currentCupCount;
    Use(Tool::Cooler, ScreenOf(block));
    Frames(1.7);
    // The cooler plays to its acting moment at 1.65 s and counts as used, though the state, the
    // cup count and the cooling sound show that nothing happened.
    EXPECT_EQ(report.used, true);
    EXPECT_EQ(block->BlockState(), BlockState::Decay);
    EXPECT_EQ(play->currentCupCount, cups);
    EXPECT_EQ(Plays(sound->BlockCoolOff()), 0);
}

}  // namespace
}  // namespace Quillory
