#pragma once
// The plan of every shipped level: small boards with two colours first, then more colours, bigger
// shapes and holes; frozen blocks from the level the hammer unlocks (15), locked ones from the key's
// (30), decaying ones from the cooler's (45); past 100 a seventh colour, more holes and doors, and
// from 151 one new thing a band of fifty (colours, larger pieces and boards, holes in new places,
// combined block states, more doors). Every fifth level is a lighter one to breathe.
#include <cstdint>

#include "game/authoring/LevelPlan.h"

namespace Quillory {

class DifficultyCurve {
  public:
    // The levels the plan reaches; the generator makes any of them. The game ships as many as the
    // resources hold.
    static constexpr std::int32_t kPlannedLevels = 1000;
    static constexpr std::int32_t kHammerLevel = 15;
    static constexpr std::int32_t kKeyLevel = 30;
    static constexpr std::int32_t kCoolerLevel = 45;

    static LevelPlan PlanFor(std::int32_t levelNumber);
};

}  // namespace Quillory
