/*
 * Pins down the behaviour of the in-memory level records: grid flags, star times, coin rewards,
 * the tool table, pieces with per-cell states and the small value records around them. Each test
 * builds its own objects and works on them directly, so nothing passes from one test to the next.
 * Tables of inputs and results cover the clamping rules on both sides of their limits. EXPECT
 * checks let a test run on, while ASSERT checks guard later lines that would dereference a null
 * pointer or index a list that is too short.
 */
#include <gtest/gtest.h>

#include <set>

#include "engine/core/Random.h"
#include "game/board/CellStateSnapshot.h"
#include "game/board/LevelData.h"
#include "game/board/PuzzleColorConfig.h"

namespace Quillory {
namespace {

// Width and height are clamped separately to 3..50, so 2x60 becomes 3x50, while 50x51 loses just
// one row. Zero and negative sizes also end at 3, which means a grid is never empty.
TEST(GridDataTest, SizeIsClampedAndEveryCellStartsDisabled) {
    const struct {
        int w, h, expectW, expectH;
    } cases[] = {{2, 60, 3, 50}, {0, 100, 3, 50}, {-5, 3, 3, 3}, {50, 51, 50, 50}, {7, 4, 7, 4}};
    for (const auto& c : cases) {
        GridData grid(c.w, c.h);
        EXPECT_EQ(grid.width, c.expectW) << c.w << "x" << c.h;
        EXPECT_EQ(grid.height, c.expectH) << c.w << "x" << c.h;
        EXPECT_EQ(grid.TileCount(), static_cast<std::size_t>(c.expectW * c.expectH));
        for (int y = 0; y < grid.height; ++y)
            for (int x = 0; x < grid.width; ++x)
                ASSERT_FALSE(grid.IsEnabled(x, y));
    }
}

TEST(GridDataTest, FlagsAreAddressedByCellAndOutsideReadsDisabled) {
    GridData grid(4, 3);
    grid.SetEnabled(3, 0, true);
    grid.SetEnabled(CellCoord{0, 2}, true);
    EXPECT_TRUE(grid.IsEnabled(3, 0));
    EXPECT_TRUE(grid.IsEnabled(CellCoord{0, 2}));
    // Flags are stored row by row at x + y * width. With width 4, (0, 1) is 0 + 1 * 4 = 4 and (3,
    // 0) is 3.
    EXPECT_FALSE(grid.IsEnabled(0, 1));  // index 4 would be (0, 1), not (3, 0)

    // Outside the grid: reads are false and writes do nothing, including the spots whose flat index
    // would land inside the array.
    for (CellCoord c :
         {CellCoord{-1, 0}, CellCoord{4, 0}, CellCoord{0, -1}, CellCoord{0, 3}, CellCoord{-1, 1}}) {
        // The check must look at x and y separately. (-1, 1) has the flat index -1 + 4 = 3, which
        // is the enabled cell (3, 0), so a test on the index alone would read true here.
        EXPECT_FALSE(grid.IsValidPosition(c));
        EXPECT_FALSE(grid.IsEnabled(c));
        grid.SetEnabled(c, true);
    }
    // The write to (4, 0) would have landed on index 4, which is this cell.
    EXPECT_FALSE(grid.IsEnabled(0, 1));
    EXPECT_FALSE(grid.IsEnabled(2, 2));

    // The clone owns its flags: filling or clearing the source afterwards leaves the copy as it
    // was.
    GridData copy = grid.Clone();
    grid.FillAll();
    EXPECT_TRUE(grid.IsEnabled(1, 1));
    EXPECT_FALSE(copy.IsEnabled(1, 1));
    EXPECT_TRUE(copy.IsEnabled(3, 0));
    grid.Clear();
    EXPECT_FALSE(grid.IsEnabled(3, 0));
}

TEST(GridDataTest, WidenedGridKeepsItsFlagArrayAndReadsTheExtraCellsDisabled) {
    GridData grid(3, 3);
    grid.FillAll();
    grid.width = 10;  // an edit that the editor does not follow by resizing the array
    // Cell (9, 2) lies inside the new width, but its index is 9 + 2 * 10 = 29 and the array still
    // has 9 flags. Reads and writes therefore need a check against the array size as well as
    // against width and height.
    EXPECT_FALSE(grid.IsEnabled(9, 2));
    grid.SetEnabled(9, 2, true);
    EXPECT_FALSE(grid.IsEnabled(9, 2));
    // The count comes from the array, not from width * height, which would now be 30.
    EXPECT_EQ(grid.TileCount(), 9u);
}

TEST(LevelDataTest, DefaultsAndGridAccess) {
    LevelData level;
    EXPECT_EQ(level.levelNumber, 1);
    EXPECT_FALSE(level.IsGridInitialized());
    // A level without a grid answers with a null pointer and zero sizes, so callers must test for
    // the grid before using the pointer.
    EXPECT_EQ(level.GridData(), nullptr);
    EXPECT_EQ(level.GetGridWidth(), 0);
    EXPECT_EQ(level.GetGridHeight(), 0);
    EXPECT_EQ(level.minCoinReward, 5);
    EXPECT_EQ(level.maxCoinReward, 15);
    EXPECT_FLOAT_EQ(level.totalLevelTime, 180.0f);
    EXPECT_EQ(level.backgroundBottomColor, glm::vec4(0.5f, 0.5f, 0.5f, 1.0f));
    EXPECT_EQ(level.stateProbability.TotalWeight(), 100);

    // The limits of the GridData constructor apply here too: 1 is raised to 3 and 70 is lowered to
    // 50.
    level.InitializeGrid(1, 70);
    ASSERT_TRUE(level.IsGridInitialized());
    EXPECT_EQ(level.GetGridWidth(), 3);
    EXPECT_EQ(level.GetGridHeight(), 50);
}

// The threshold is the level time multiplied by the percentage for that star count. With the
// default 180 s, two stars give 180 * 60 / 100 = 108. Counts below 1 use the one-star value and
// counts above 3 the three-star value.
TEST(LevelDataTest, StarThresholdsClampTheCount) {
    LevelData level;
    const struct {
        int stars;
        float seconds;
    } cases[] = {{-2, 54.0f}, {0, 54.0f}, {1, 54.0f}, {2, 108.0f}, {3, 162.0f}, {7, 162.0f}};
    for (const auto& c : cases)
        EXPECT_FLOAT_EQ(level.GetStarTimeThreshold(c.stars), c.seconds) << c.stars;

    level.totalLevelTime = 60.0f;
    level.twoStarPercent = 45.0f;
    EXPECT_FLOAT_EQ(level.GetStarTimeThreshold(2), 27.0f);
}

TEST(LevelDataTest, CoinRewardCoversTheWholeRangeAndOnlyIt) {
    // The fixed seed makes the draws repeatable. With four possible values, 400 draws leave
    // practically no chance of missing one.
    engine::Random random(7);
    LevelData level;
    level.minCoinReward = 3;
    level.maxCoinReward = 6;
    std::set<int> seen;
    for (int i = 0; i < 400; ++i)
        seen.insert(level.GetCoinReward(random));
    // Comparing whole sets proves two things at once: both ends of the range can be drawn, and
    // nothing outside it is.
    EXPECT_EQ(seen, (std::set<int>{3, 4, 5, 6}));

    level.minCoinReward = level.maxCoinReward = 10;
    for (int i = 0; i < 20; ++i)
        EXPECT_EQ(level.GetCoinReward(random), 10);
}

TEST(LevelDataTest, DefaultToolTableAndLookup) {
    LevelData level;
    EXPECT_EQ(level.GetPowerUpData(PowerUpType::Saw), nullptr);
    // This row is there to be replaced. If the defaults were appended instead, the list would hold
    // six entries and the size check below would fail.
    level.powerUps = {{PowerUpType::Key, 1, 1}};
    level.InitializeDefaultPowerUps();
    const PowerUpData expected[] = {{PowerUpType::Saw, 15, 1},
                                    {PowerUpType::Hammer, 25, 15},
                                    {PowerUpType::Key, 50, 30},
                                    {PowerUpType::Cooler, 75, 45},
                                    {PowerUpType::Magnet, 100, 60}};
    ASSERT_EQ(level.powerUps.size(), 5u);
    for (std::size_t i = 0; i < 5; ++i) {
        EXPECT_EQ(level.powerUps[i].powerUpType, expected[i].powerUpType);
        EXPECT_EQ(level.powerUps[i].cost, expected[i].cost);
        EXPECT_EQ(level.powerUps[i].unlockLevel, expected[i].unlockLevel);
    }

    level.powerUps = {{PowerUpType::Hammer, 5, 2}, {PowerUpType::Hammer, 9, 9}};
    ASSERT_NE(level.GetPowerUpData(PowerUpType::Hammer), nullptr);
    EXPECT_EQ(level.GetPowerUpData(PowerUpType::Hammer)->cost, 5);  // the first entry wins
    EXPECT_EQ(level.GetPowerUpData(PowerUpType::Magnet), nullptr);
}

TEST(LevelDataTest, NormalizeClampsGridWithoutResizingAndOrdersCoins) {
    LevelData level;
    level.InitializeGrid(5, 5);
    // Width and height are set behind the grid's back, so the array keeps its 25 flags. Normalize
    // corrects the two numbers and leaves the array alone.
    level.gridData->width = 1;
    level.gridData->height = 80;
    level.minCoinReward = -4;
    // The minimum is raised to 0 first, then the maximum is raised to that minimum.
    level.maxCoinReward = -9;
    level.Normalize();
    EXPECT_EQ(level.GetGridWidth(), 3);
    EXPECT_EQ(level.GetGridHeight(), 50);
    EXPECT_EQ(level.gridData->TileCount(), 25u);
    EXPECT_EQ(level.minCoinReward, 0);
    EXPECT_EQ(level.maxCoinReward, 0);

    // Reversed limits are not swapped: the minimum stays at 12 and the maximum is lifted to meet
    // it.
    level.minCoinReward = 12;
    level.maxCoinReward = 7;
    level.Normalize();
    EXPECT_EQ(level.minCoinReward, 12);
    EXPECT_EQ(level.maxCoinReward, 12);

    LevelData noGrid;
    noGrid.minCoinReward = -1;
    noGrid.Normalize();
    EXPECT_FALSE(noGrid.IsGridInitialized());
    EXPECT_EQ(noGrid.minCoinReward, 0);
}

TEST(LevelDataTest, BlockLookupAndRemoval) {
    LevelData level;
    // Pieces a and c share ID 1 on purpose, so that the removal below has two matches.
    BlockData a(1, PuzzleColor::Red), b(2, PuzzleColor::Blue), c(1, PuzzleColor::Green);
    a.positions = {{0, 0}, {1, 0}};
    b.positions = {{1, 0}, {2, 2}};
    c.positions = {{3, 3}};
    level.blocks = {a, b, c};

    ASSERT_NE(level.GetBlockAtPosition({1, 0}), nullptr);
    EXPECT_EQ(level.GetBlockAtPosition({1, 0})->blockID, 1);  // the first piece covering it
    EXPECT_EQ(level.GetBlockAtPosition({2, 2})->blockID, 2);
    EXPECT_EQ(level.GetBlockAtPosition({2, 1}), nullptr);

    // Removal takes out all pieces with the ID, not just the first, and returns whether it found
    // one. The second call therefore returns false.
    EXPECT_TRUE(level.RemoveBlock(1));
    ASSERT_EQ(level.blocks.size(), 1u);
    EXPECT_EQ(level.blocks[0].blockID, 2);
    EXPECT_FALSE(level.RemoveBlock(1));
}

TEST(BlockDataTest, ShapeQueries) {
    BlockData piece(4, PuzzleColor::Cyan);
    EXPECT_FALSE(piece.IsValid());
    EXPECT_EQ(piece.Size(), 0);
    piece.positions = {{2, 2}, {3, 2}};
    EXPECT_TRUE(piece.IsValid());
    EXPECT_EQ(piece.Size(), 2);
    EXPECT_TRUE(piece.ContainsPosition({3, 2}));
    EXPECT_FALSE(piece.ContainsPosition({2, 3}));

    // Adjacent means one step along a single axis from some cell of the piece. (1, 1) touches (2,
    // 2) only at a corner and (5, 2) is two steps from (3, 2), so both fail.
    const struct {
        CellCoord pos;
        bool adjacent;
    } cases[] = {{{1, 2}, true},  {{4, 2}, true},  {{2, 3}, true}, {{3, 1}, true}, {{1, 1}, false},
                 {{4, 3}, false}, {{5, 2}, false}, {{2, 2}, true}};  // (2, 2) is next to (3, 2)
    for (const auto& c : cases)
        EXPECT_EQ(piece.IsAdjacentToAny(c.pos), c.adjacent) << c.pos.x << "," << c.pos.y;
}

TEST(BlockDataTest, CellStateRulesAndDecayTimes) {
    BlockData piece(1, PuzzleColor::Red);
    const CellCoord p{1, 1};
    // A cell without an entry reads as None with 5 s, and asking does not create an entry.
    EXPECT_EQ(piece.GetCellState(p), BlockState::None);
    EXPECT_FLOAT_EQ(piece.GetCellDecayTime(p), 5.0f);

    piece.SetCellState(p, BlockState::Decay);  // first time Decay: 30 s
    EXPECT_EQ(piece.GetCellState(p), BlockState::Decay);
    EXPECT_FLOAT_EQ(piece.GetCellDecayTime(p), 30.0f);
    piece.SetCellDecayTime(p, 12.0f);
    piece.SetCellState(p, BlockState::Decay);  // Decay again: unchanged
    EXPECT_FLOAT_EQ(piece.GetCellDecayTime(p), 12.0f);

    piece.SetCellState(p, BlockState::Frozen);  // away from Decay: 0
    EXPECT_EQ(piece.GetCellState(p), BlockState::Frozen);
    EXPECT_FLOAT_EQ(piece.GetCellDecayTime(p), 0.0f);
    // The starting time depends on whether the cell already has an entry: a new one begins at 30
    // s, while an existing one that changes to Decay gets 5 s. The entry is reused, so the list
    // stays at one.
    piece.SetCellState(p, BlockState::Decay);  // switched to Decay: 5 s
    EXPECT_FLOAT_EQ(piece.GetCellDecayTime(p), 5.0f);
    EXPECT_EQ(piece.cellStates.size(), 1u);

    piece.SetCellState({0, 0}, BlockState::Locked);
    EXPECT_FLOAT_EQ(piece.GetCellDecayTime({0, 0}), 0.0f);

    piece.SetCellState(p, BlockState::None);
    EXPECT_EQ(piece.GetCellState(p), BlockState::None);
    // Setting None deletes the entry, so the time falls back to the 5 s of a cell without one. The
    // entry for (0, 0) is untouched.
    EXPECT_FLOAT_EQ(piece.GetCellDecayTime(p), 5.0f);
    EXPECT_EQ(piece.GetCellState({0, 0}), BlockState::Locked);

    // Times below 1 s are raised to 1 s, and this holds even though the cell is Locked.
    piece.SetCellDecayTime({0, 0}, 0.2f);
    EXPECT_FLOAT_EQ(piece.GetCellDecayTime({0, 0}), 1.0f);
    piece.SetCellDecayTime({5, 5}, 9.0f);  // no entry: nothing changes
    EXPECT_EQ(piece.cellStates.size(), 1u);
}

TEST(BlockDataTest, DuplicateEntriesFirstWinsAndRemoveClearsAll) {
    BlockData piece(1, PuzzleColor::Red);
    const CellCoord p{2, 0};
    piece.cellStates = {BlockCellState(p, BlockState::Frozen), BlockCellState(p, BlockState::Decay)};
    EXPECT_EQ(piece.GetCellState(p), BlockState::Frozen);
    piece.SetCellState(p, BlockState::None);  // removes the first only
    EXPECT_EQ(piece.GetCellState(p), BlockState::Decay);
    // The Decay entry is still present, so RemoveCellState has two entries for the cell to clear.
    piece.cellStates.push_back(BlockCellState(p, BlockState::Locked));
    piece.RemoveCellState(p);
    EXPECT_TRUE(piece.cellStates.empty());
}

TEST(BoardRecordsTest, ConstructorDefaults) {
    EXPECT_FLOAT_EQ(BlockCellState().decayTime, 5.0f);
    EXPECT_FLOAT_EQ(BlockCellState({0, 0}, BlockState::Decay).decayTime, 30.0f);
    EXPECT_FLOAT_EQ(BlockCellState({0, 0}, BlockState::Locked).decayTime, 0.0f);

    const PuzzleColorConfig entry;
    EXPECT_EQ(entry.PuzzleColor(), PuzzleColor::None);
    EXPECT_EQ(entry.Color(), glm::vec4(1.0f));

    const CellStateSnapshot snap({1, 2}, BlockState::Decay, 3.5f);
    EXPECT_EQ(snap.position, (CellCoord{1, 2}));
    EXPECT_FLOAT_EQ(snap.remainingDecayTime, 3.5f);

    StateProbabilityConfig sp;
    sp.frozenWeight = 5;
    sp.decayWeight = 7;
    // The remaining weights keep their defaults, which add up to 100, so the total is 100 + 5 + 7.
    EXPECT_EQ(sp.TotalWeight(), 112);
    EXPECT_FLOAT_EQ(sp.minDecayTime, 5.0f);
    EXPECT_FLOAT_EQ(sp.maxDecayTime, 30.0f);
}

}  // namespace
}  // namespace Quillory
