#pragma once
// Authoring data kept with a level: the weights and decay range a level editor may use to assign
// block states. Play code never reads it; the states of a level's blocks are those stored with them.
#include <cstdint>

namespace Quillory {

struct StateProbabilityConfig {
    std::int32_t noneWeight = 100;
    std::int32_t frozenWeight = 0;
    std::int32_t lockedWeight = 0;
    std::int32_t decayWeight = 0;
    float minDecayTime = 5.0f;
    float maxDecayTime = 30.0f;

    std::int32_t TotalWeight() const { return noneWeight + frozenWeight + lockedWeight + decayWeight; }
};

}  // namespace Quillory
