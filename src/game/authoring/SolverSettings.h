#pragma once
// How the level solver searches and what it assumes of the player.
#include <cstddef>

namespace Quillory {

struct SolverSettings {
    // The human pace: seconds a player takes for one move (a drop or a tool use). A solution's time
    // is its move count times this; a decaying block must be taken out (or cooled) before its
    // countdown ends at that pace, and the level clock and star thresholds are set from it.
    float secondsPerMove = 3.0f;
    // The search gives up (no solution) after this many distinct states.
    std::size_t maxStates = 4'000'000;
    // Whether the level's tools (those unlocked at its level number) may be used.
    bool useTools = true;
};

}  // namespace Quillory
