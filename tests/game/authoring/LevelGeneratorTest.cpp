// The generator makes the shipped levels again: the same curve, seed and solver give the same
// records and solutions byte for byte, so a faster solver or a new band cannot change a level a
// player has already played. The cases are levels whose making is quick, from the early bands and
// from each kind of board past 150.
#include <gtest/gtest.h>

#include <string>

#include "game/authoring/LevelGenerator.h"
#include "game/authoring/ShippedLevelBands.h"
#include "game/board/LevelJson.h"

namespace Quillory {
namespace {

using testing::PackagedResources;
using testing::ShippedLevelCount;

class LevelGeneratorShippedTest : public ::testing::TestWithParam<int> {};

TEST_P(LevelGeneratorShippedTest, MakesTheShippedLevelAndSolutionAgainFromTheRunsSeed) {
    const int n = GetParam();
    if (n > ShippedLevelCount())
        GTEST_SKIP() << "level " << n << " is not shipped";
    const LevelGenerator::Result made = LevelGenerator::ForLevel(n, 11, SolverSettings{});
    ASSERT_TRUE(made.ok) << made.reason;
    const auto shipped = PackagedResources().text("Levels/Level_" + std::to_string(n) + ".json");
    ASSERT_TRUE(shipped);
    EXPECT_EQ(LevelJson::WriteText(made.level), *shipped);
    std::string error;
    const auto solution = PackagedResources().json("Levels/Solutions/Level_" + std::to_string(n), error);
    ASSERT_TRUE(solution) << error;
    LevelSolution kept = made.solution;
    kept.levelNumber = n;
    EXPECT_EQ(LevelSolution::Write(kept), *solution);
}

INSTANTIATE_TEST_SUITE_P(Levels, LevelGeneratorShippedTest,
                         ::testing::Values(2, 15, 30, 155, 160, 255, 355, 455, 555, 705, 955));

}  // namespace
}  // namespace Quillory
