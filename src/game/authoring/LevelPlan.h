#pragma once
// What the generator is asked to make for one level: board, colours, pieces, holes, block-state
// weights and how many drops beyond one per piece the shortest solution should take.
#include <cstdint>

#include <glm/vec4.hpp>

#include "game/board/BlockState.h"
#include "game/board/StateProbabilityConfig.h"

namespace Quillory {

struct LevelPlan {
    std::int32_t levelNumber = 1;
    std::int32_t width = 4;
    std::int32_t height = 5;
    std::int32_t colors = 2;
    std::int32_t pieces = 2;
    std::int32_t maxPieceSize = 1;  // 1..4 cells
    std::int32_t holes = 0;
    std::int32_t extraDoors = 0;  // doors beyond one per colour
    // Per-cell weights and decay range, kept in the record as its stateProbability.
    StateProbabilityConfig states;
    std::int32_t maxStateBlocks = 0;  // at most this many blocks with a state in the level
    // The level that brings a block state in has exactly one block in it.
    BlockState introduces = BlockState::None;
    // The shortest solution should take between pieces + minExtraDrops and pieces + maxExtraDrops.
    std::int32_t minExtraDrops = 0;
    std::int32_t maxExtraDrops = 0;
    glm::vec4 backgroundTop{1.0f};
    glm::vec4 backgroundBottom{0.5f, 0.5f, 0.5f, 1.0f};
};

}  // namespace Quillory
