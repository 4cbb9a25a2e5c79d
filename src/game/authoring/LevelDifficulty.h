#pragma once
// How hard a level plays, from its record and the solver's cheapest solution: the figures a player
// feels and one number made of them.
//
// - states: distinct positions the solver reached before it proved the solution cheapest (how
//   much a player has to look ahead);
// - extra drops: drops beyond one per piece (pieces that must be parked out of the way first);
// - tool uses the cheapest solution cannot do without;
// - blocks with a state (each a rule to handle: a tool, a key before the move, a race);
// - pieces, and colours (each a door to find among the others).
//
// The figure is 10 x log10(1 + states) + 5 x extra drops + 3 x tool uses + 2 x state blocks +
// pieces + 2 x colours: a tenfold search weighs as much as two forced detours.
#include <cstdint>

#include "game/authoring/LevelSolution.h"
#include "game/board/LevelData.h"

namespace Quillory {

struct LevelDifficulty {
    std::uint64_t states = 0;
    std::int32_t extraDrops = 0;
    std::int32_t toolUses = 0;
    std::int32_t stateBlocks = 0;
    std::int32_t pieces = 0;
    std::int32_t colours = 0;
    double figure = 0.0;

    static LevelDifficulty Of(const LevelData& level, const LevelSolution& solution);
};

}  // namespace Quillory
