/*
 * Counts a level's colours, pieces and block states, takes the search and drop figures from the
 * given solution, and weighs them into one number.
 */
#include "game/authoring/LevelDifficulty.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace Quillory {

LevelDifficulty LevelDifficulty::Of(const LevelData& level, const LevelSolution& solution) {
    LevelDifficulty d;
    std::vector<PuzzleColor> colours;
    for (const BlockData& block : level.blocks) {
        if (std::find(colours.begin(), colours.end(), block.color) == colours.end())
            colours.push_back(block.color);
        for (const BlockCellState& s : block.cellStates)
            d.stateBlocks += s.state == BlockState::None ? 0 : 1;
    }
    d.states = solution.statesExplored;
    d.pieces = static_cast<std::int32_t>(level.blocks.size());
    d.colours = static_cast<std::int32_t>(colours.size());
    // Fewer drops than pieces count as no detour, never as a negative one.
    d.extraDrops = std::max(0, solution.drops - d.pieces);
    d.toolUses = solution.toolUses;
    // With 999 states, two extra drops, one tool use, one state block, six pieces and three
    // colours: 30 + 10 + 3 + 2 + 6 + 6 = 57.
    d.figure = 10.0 * std::log10(1.0 + static_cast<double>(d.states)) + 5.0 * d.extraDrops +
               3.0 * d.toolUses + 2.0 * d.stateBlocks + d.pieces + 2.0 * d.colours;
    return d;
}

}  // namespace Quillory
