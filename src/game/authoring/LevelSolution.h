#pragma once
// A solution of one level with its figures, as the authoring tool keeps it beside the level
// (Levels/Solutions/Level_<n>.json) and as the solver returns it.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/Resources.h"
#include "game/authoring/SolutionStep.h"

namespace Quillory {

struct LevelSolution {
    std::int32_t levelNumber = 0;
    std::vector<SolutionStep> steps;
    std::int32_t drops = 0;
    std::int32_t toolUses = 0;
    std::int32_t coins = 0;  // the price of the tools used
    float seconds = 0.0f;    // the time the moves take at the solver's human pace
    std::uint64_t statesExplored = 0;
    double solveMilliseconds = 0.0;  // informative; not kept in the stored file

    static engine::Json Write(const LevelSolution& solution);
    // Refuses a record with a missing or mistyped member; the error names the source and the member.
    static std::optional<LevelSolution> Read(const engine::Json& json, std::string_view source,
                                             std::string& error);
};

}  // namespace Quillory
