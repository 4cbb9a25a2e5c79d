#pragma once
// Makes a level from its plan: a board with holes, doors on the border, pieces of the planned
// shapes placed at random, block states drawn from the plan's weights and decay range; every
// candidate is solved, and the one whose shortest solution best fits the plan's extra drops is kept.
// The same plan and seed give the same level.
//
// The record is then finished from its solution at the human pace: the clock, the star thresholds
// (a player at that pace earns three stars) and a coin range that pays for the tools the level
// needs with a little to spare.
#include <cstdint>
#include <string>

#include "game/authoring/LevelPlan.h"
#include "game/authoring/LevelSolution.h"
#include "game/authoring/SolverSettings.h"
#include "game/board/LevelData.h"

namespace Quillory {

class LevelGenerator {
  public:
    struct Result {
        bool ok = false;
        std::string reason;
        LevelData level;
        LevelSolution solution;
        std::int32_t attempts = 0;
    };

    static Result Generate(const LevelPlan& plan, std::uint64_t seed, const SolverSettings& settings,
                           std::int32_t maxAttempts = 60);

    // Level n of the shipped run from the run's seed: the tutorial's level for 1, otherwise the
    // curve's plan drawn with a seed made of both; a crowded plan that finds no board tries up to
    // three more seeds derived from them, so a run is the same every time.
    static Result ForLevel(std::int32_t levelNumber, std::uint64_t seed, const SolverSettings& settings);

    // The first level, made for the first-play tutorial: two dominoes, each one step from its door.
    static LevelData TutorialLevel();

    // Sets the clock, the star percentages and the coin range from the solution (see above).
    static void FinishRecord(LevelData& level, const LevelSolution& solution, const SolverSettings& settings);
};

}  // namespace Quillory
