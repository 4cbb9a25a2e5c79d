#include <gtest/gtest.h>

#include <initializer_list>

#include "game/authoring/LevelSolution.h"
#include "game/authoring/LevelSolver.h"

namespace Quillory {
namespace {

// A w x h level numbered `number` (which decides the tools unlocked) with only `open` enabled,
// or every cell when `open` is empty.
LevelData Board(int w, int h, int number, std::initializer_list<CellCoord> open = {}) {
    LevelData level;
    level.levelNumber = number;
    level.InitializeGrid(w, h);
    if (open.size() == 0)
        level.gridData->FillAll();
    for (CellCoord c : open)
        level.gridData->SetEnabled(c, true);
    level.InitializeDefaultPowerUps();
    return level;
}

BlockData Piece(int id, PuzzleColor color, std::vector<CellCoord> cells) {
    BlockData b(id, color);
    b.positions = std::move(cells);
    return b;
}

// A corridor along y = 1 with a pocket under x = 2: red at x = 3 must reach its door at x = 0, blue at
// x = 1 its door at x = 4; one of them has to wait in the pocket.
LevelData Corridor(int number = 1) {
    LevelData level = Board(5, 3, number, {{0, 1}, {1, 1}, {2, 1}, {3, 1}, {4, 1}, {2, 0}});
    level.blocks = {Piece(1, PuzzleColor::Red, {{3, 1}}), Piece(2, PuzzleColor::Blue, {{1, 1}})};
    level.doors = {DoorData({0, 1}, PuzzleColor::Red), DoorData({4, 1}, PuzzleColor::Blue)};
    return level;
}

TEST(LevelSolverTest, FindsTheShortestSolutionThroughThePocket) {
    const LevelSolver::Result r = LevelSolver::Solve(Corridor());
    ASSERT_TRUE(r.solved) << r.reason;
    EXPECT_EQ(r.solution.drops, 3);
    EXPECT_EQ(r.solution.toolUses, 0);
    EXPECT_EQ(r.solution.coins, 0);
    EXPECT_FLOAT_EQ(r.solution.seconds, 3 * SolverSettings{}.secondsPerMove);
    EXPECT_GT(r.statesExplored, 1u);
    ASSERT_EQ(r.solution.steps.size(), 3u);
    // The first drop parks a piece in the pocket; the path runs through cells it may stand on.
    const SolutionStep& park = r.solution.steps[0];
    EXPECT_FALSE(park.exits);
    EXPECT_TRUE(park.path == "RD" || park.path == "LD") << park.path;
    EXPECT_TRUE(r.solution.steps[1].exits);
    EXPECT_TRUE(r.solution.steps[2].exits);
}

TEST(LevelSolverTest, APieceLeavesOnlyByADoorOfItsColour) {
    // Red stands next to a blue door; its own door is across a wall of holes it cannot pass.
    LevelData level = Board(3, 3, 1, {{0, 0}, {0, 1}, {0, 2}, {2, 0}, {2, 1}, {2, 2}});
    level.blocks = {Piece(1, PuzzleColor::Red, {{0, 1}}), Piece(2, PuzzleColor::Blue, {{2, 1}})};
    level.doors = {DoorData({0, 2}, PuzzleColor::Blue), DoorData({2, 0}, PuzzleColor::Red),
                   DoorData({2, 2}, PuzzleColor::Blue)};
    const LevelSolver::Result r = LevelSolver::Solve(level);
    EXPECT_FALSE(r.solved);
    EXPECT_FALSE(r.reason.empty());

    // From level 60 the magnet at a red door takes the red piece wherever it stands.
    level.levelNumber = 60;
    const LevelSolver::Result magnet = LevelSolver::Solve(level);
    ASSERT_TRUE(magnet.solved) << magnet.reason;
    EXPECT_EQ(magnet.solution.coins, 100);
    EXPECT_EQ(magnet.solution.drops, 1);
    bool usedMagnet = false;
    for (const SolutionStep& s : magnet.solution.steps)
        usedMagnet = usedMagnet || (s.kind == SolutionStep::Kind::Tool && s.tool == PowerUpType::Magnet);
    EXPECT_TRUE(usedMagnet);
}

TEST(LevelSolverTest, ALockedPieceNeedsTheKeyBeforeItMoves) {
    LevelData level = Board(3, 3, 30);
    level.blocks = {Piece(1, PuzzleColor::Red, {{1, 1}, {2, 1}})};
    level.blocks[0].SetCellState({2, 1}, BlockState::Locked);
    level.doors = {DoorData({0, 1}, PuzzleColor::Red)};
    const LevelSolver::Result r = LevelSolver::Solve(level);
    ASSERT_TRUE(r.solved) << r.reason;
    ASSERT_EQ(r.solution.steps.size(), 2u);
    EXPECT_EQ(r.solution.steps[0].kind, SolutionStep::Kind::Tool);
    EXPECT_EQ(r.solution.steps[0].tool, PowerUpType::Key);
    EXPECT_EQ(r.solution.steps[0].cell, CellCoord(2, 1));
    EXPECT_EQ(r.solution.steps[1].path, "L");
    EXPECT_TRUE(r.solution.steps[1].exits);
    EXPECT_EQ(r.solution.coins, 50);

    level.levelNumber = 29;  // the key is not offered yet
    EXPECT_FALSE(LevelSolver::Solve(level).solved);
}

TEST(LevelSolverTest, AFrozenBlockHoldsItsPieceAtTheDoorUntilTheHammer) {
    LevelData level = Board(3, 3, 15);
    level.blocks = {Piece(1, PuzzleColor::Red, {{1, 1}})};
    level.blocks[0].SetCellState({1, 1}, BlockState::Frozen);
    level.doors = {DoorData({0, 1}, PuzzleColor::Red)};
    const LevelSolver::Result r = LevelSolver::Solve(level);
    ASSERT_TRUE(r.solved) << r.reason;
    ASSERT_EQ(r.solution.steps.size(), 2u);
    EXPECT_EQ(r.solution.steps[0].path, "L");
    EXPECT_FALSE(r.solution.steps[0].exits);  // dropped on its door, but held
    EXPECT_EQ(r.solution.steps[1].tool, PowerUpType::Hammer);
    EXPECT_EQ(r.solution.steps[1].cell, CellCoord(0, 1));
    EXPECT_TRUE(r.solution.steps[1].exits);  // the hammer tests the door again
    EXPECT_EQ(r.solution.coins, 25);

    // Already on its door, the frozen piece needs no drop at all.
    level.blocks[0].positions = {{0, 1}};
    level.blocks[0].cellStates[0].position = {0, 1};
    const LevelSolver::Result atDoor = LevelSolver::Solve(level);
    ASSERT_TRUE(atDoor.solved);
    EXPECT_EQ(atDoor.solution.drops, 0);

    level.levelNumber = 14;
    EXPECT_FALSE(LevelSolver::Solve(level).solved);
}

TEST(LevelSolverTest, DecayingBlocksBoundTheTimeAtTheHumanPace) {
    // Two singles, each one drop from its door; blue's countdown only lasts for the first move.
    LevelData level = Board(4, 3, 1);
    level.blocks = {Piece(1, PuzzleColor::Red, {{1, 1}}), Piece(2, PuzzleColor::Blue, {{2, 1}})};
    level.blocks[1].SetCellState({2, 1}, BlockState::Decay);
    level.blocks[1].SetCellDecayTime({2, 1}, 4.0f);
    level.doors = {DoorData({0, 1}, PuzzleColor::Red), DoorData({3, 1}, PuzzleColor::Blue)};
    SolverSettings settings;
    settings.secondsPerMove = 3.0f;
    const LevelSolver::Result r = LevelSolver::Solve(level, settings);
    ASSERT_TRUE(r.solved) << r.reason;
    EXPECT_EQ(r.solution.steps[0].blockID, 2);

    // In the corridor red needs two drops at least: its countdown ends before the second, unless
    // the cooler (offered from level 45) puts it out first.
    LevelData corridor = Corridor();
    corridor.blocks[0].SetCellState({3, 1}, BlockState::Decay);
    corridor.blocks[0].SetCellDecayTime({3, 1}, 4.0f);
    EXPECT_FALSE(LevelSolver::Solve(corridor, settings).solved);
    corridor.levelNumber = 45;
    const LevelSolver::Result cooled = LevelSolver::Solve(corridor, settings);
    ASSERT_TRUE(cooled.solved) << cooled.reason;
    EXPECT_EQ(cooled.solution.steps[0].tool, PowerUpType::Cooler);
    EXPECT_EQ(cooled.solution.steps[0].cell, CellCoord(3, 1));
    EXPECT_EQ(cooled.solution.coins, 75);
    EXPECT_EQ(cooled.solution.drops, 3);
}

TEST(LevelSolverTest, BigPiecesAreCarriedOnlyWhereEveryCellFits) {
    // A wall of holes at x = 2 leaves a gap two rows high at the bottom. An L two rows tall dips
    // through it; when the gap is one row high, only a flat piece gets through.
    LevelData level = Board(5, 4, 1);
    for (CellCoord hole : {CellCoord{2, 2}, CellCoord{2, 3}})
        level.gridData->SetEnabled(hole, false);
    level.blocks = {Piece(1, PuzzleColor::Red, {{0, 2}, {1, 2}, {0, 3}})};
    level.doors = {DoorData({4, 2}, PuzzleColor::Red)};
    const LevelSolver::Result r = LevelSolver::Solve(level);
    ASSERT_TRUE(r.solved) << r.reason;
    EXPECT_EQ(r.solution.drops, 1);
    EXPECT_NE(r.solution.steps[0].path.find('D'), std::string::npos);

    level.gridData->SetEnabled({2, 1}, false);
    EXPECT_FALSE(LevelSolver::Solve(level).solved);
    level.blocks = {Piece(1, PuzzleColor::Red, {{0, 2}, {1, 2}})};
    EXPECT_TRUE(LevelSolver::Solve(level).solved);
}

TEST(LevelSolverTest, SolutionsReadBackAsWritten) {
    const LevelSolver::Result r = LevelSolver::Solve(Corridor());
    ASSERT_TRUE(r.solved);
    std::string error;
    const auto back = LevelSolution::Read(LevelSolution::Write(r.solution), "test", error);
    ASSERT_TRUE(back) << error;
    ASSERT_EQ(back->steps.size(), r.solution.steps.size());
    for (std::size_t i = 0; i < back->steps.size(); ++i) {
        EXPECT_EQ(back->steps[i].cell, r.solution.steps[i].cell);
        EXPECT_EQ(back->steps[i].path, r.solution.steps[i].path);
        EXPECT_EQ(back->steps[i].exits, r.solution.steps[i].exits);
    }
    EXPECT_EQ(back->drops, 3);

    engine::Json bad = LevelSolution::Write(r.solution);
    bad["steps"][0]["path"] = "RX";
    EXPECT_FALSE(LevelSolution::Read(bad, "test", error));
    EXPECT_NE(error.find("steps[0]"), std::string::npos);

    // Whole-number members refuse reals they cannot hold instead of casting them.
    for (const char* member : {"levelNumber", "drops", "statesExplored"}) {
        for (const engine::Json& v : {engine::Json(1e10), engine::Json(2.5), engine::Json(-1e300)}) {
            SCOPED_TRACE(std::string(member) + " " + v.dump());
            bad = LevelSolution::Write(r.solution);
            bad[member] = v;
            if (std::string(member) == "statesExplored" && v.get<double>() == 1e10)
                continue;  // ten billion states fit its 64-bit count
            EXPECT_FALSE(LevelSolution::Read(bad, "test", error));
            EXPECT_NE(error.find(member), std::string::npos) << error;
        }
    }
    bad = LevelSolution::Write(r.solution);
    bad["steps"][0]["cell"]["x"] = 1e300;
    EXPECT_FALSE(LevelSolution::Read(bad, "test", error));
}

}  // namespace
}  // namespace Quillory
