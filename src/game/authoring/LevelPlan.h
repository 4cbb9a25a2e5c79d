#pragma once
// What the generator is asked to make for one level: board, colours, pieces, holes, block-state
// weights and how many drops beyond one per piece the shortest solution should take.
#include <cstddef>
#include <cstdint>

#include <glm/vec4.hpp>

#include "game/board/BlockState.h"
#include "game/board/StateProbabilityConfig.h"

namespace Quillory {

// Where a board's holes go: anywhere inside the border; the four corners cut off first, then
// inside; or in 2x2 pillars inside the border.
enum class HoleStyle : std::uint8_t { Inner, Corners, Pillars };

struct LevelPlan {
    std::int32_t levelNumber = 1;
    std::int32_t width = 4;
    std::int32_t height = 5;
    std::int32_t colors = 2;
    std::int32_t pieces = 2;
    std::int32_t maxPieceSize = 1;  // 1..5 cells
    std::int32_t holes = 0;         // cells taken out of the board (a pillar counts its four)
    HoleStyle holeStyle = HoleStyle::Inner;
    std::int32_t extraDoors = 0;   // doors beyond one per colour
    std::int32_t doorSpacing = 3;  // the least distance (in steps) between two doors
    // Per-cell weights and decay range, kept in the record as its stateProbability.
    StateProbabilityConfig states;
    std::int32_t maxStateBlocks = 0;  // at most this many blocks with a state in the level
    std::int32_t statesPerPiece = 1;  // at most this many of them on one piece
    // The level that brings a block state in has exactly one block in it.
    BlockState introduces = BlockState::None;
    // The shortest solution should take between pieces + minExtraDrops and pieces + maxExtraDrops.
    std::int32_t minExtraDrops = 0;
    std::int32_t maxExtraDrops = 0;
    // The search budget: boards drawn, and the states a candidate's solve may reach before it is
    // given up as unsolvable or no fun.
    std::int32_t attempts = 60;
    std::size_t candidateStates = 100'000;
    // Whether every attempt is drawn and the hardest board within the wish kept, rather than the
    // first one within it.
    bool hardestFit = false;
    // Whether "hardest" is the difficulty figure (LevelDifficulty) rather than the solver's states.
    bool hardestByFigure = false;
    glm::vec4 backgroundTop{1.0f};
    glm::vec4 backgroundBottom{0.5f, 0.5f, 0.5f, 1.0f};
};

}  // namespace Quillory
