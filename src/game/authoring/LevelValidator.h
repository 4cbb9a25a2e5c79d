#pragma once
// The checks a level must pass before it ships: it reads back with the game's reader; doors stand on
// enabled border cells; every piece colour has a door; no two pieces share a cell; pieces stand on
// enabled cells; the star percentages rise from one star to three; times and rewards are positive;
// the tool table lists every tool. Each fault names the level and the field.
#include <string_view>
#include <vector>

#include "game/authoring/ValidationFault.h"
#include "game/board/LevelData.h"

namespace Quillory {

class LevelValidator {
  public:
    // The checks of a record already in memory, for level number `levelNumber` (the file's number).
    static std::vector<ValidationFault> Validate(const LevelData& level, std::int32_t levelNumber);
    // Reads the text with the game's reader first; a record it refuses is one fault.
    static std::vector<ValidationFault> ValidateText(std::string_view text, std::int32_t levelNumber,
                                                     std::string_view source);
};

}  // namespace Quillory
