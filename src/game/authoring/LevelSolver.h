#pragma once
// Finds a cheapest way to clear a level under the game's own rules, for the authoring tool.
//
// A move picks one piece up, carries it cell by cell through cells it may stand on (inside the grid,
// enabled, free) and drops it; a piece dropped with a cell on a door of its colour leaves unless one
// of its blocks is still frozen. A piece with a locked block cannot be picked up until a key opens
// every locked block; a hammer breaks a frozen block and tests the door again; a cooler puts out a
// decaying block; a magnet at a door takes out every piece of its colour that has no state block.
// Tools are moves with their coin price, offered when the level's tool table unlocks them at the
// level's number (the saw is not used: a split never makes a level cheaper to clear).
//
// The search is A* over the pieces' positions and the blocks' remaining states. A solution is
// cheapest in coins first and then in moves; its length is counted in drops. Decaying blocks bound
// it: at the human pace (SolverSettings::secondsPerMove) every decaying block must leave with its
// piece, or be cooled, before its countdown ends.
#include <cstdint>
#include <string>

#include "game/authoring/LevelSolution.h"
#include "game/authoring/SolverSettings.h"
#include "game/board/LevelData.h"

namespace Quillory {

class LevelSolver {
  public:
    struct Result {
        bool solved = false;
        std::string reason;  // why there is no solution, when there is none
        LevelSolution solution;
        std::uint64_t statesExplored = 0;  // distinct states reached
        // False when the state limit cut the search short: a solution found then is not proven
        // the cheapest, and "no solution" may only mean "none found".
        bool complete = true;
        double milliseconds = 0.0;
    };

    static Result Solve(const LevelData& level, const SolverSettings& settings = {});
};

}  // namespace Quillory
